#pragma once
// Every wait on the instrument, in one place. The instrument protocol fixes
// the answer timer (ticks of 200 ms, 5 ticks; 20 for the memory listing; 800 ms
// ticks during discovery); the sender limits above it are ours: each covers
// the write response plus the whole answer polling with a margin, so a sender
// never ends before the polling could have succeeded and never waits long
// after it has failed.
namespace oxel {

struct LinkLimits {
    int answerTickMs = 200;         // Timer1 while an answer is polled
    int discoveryTickMs = 800;      // Timer1 during discovery
    int answerTicks = 5;            // default TimeoutLimit: 1 s of polling
    int listingTicks = 20;          // TimeoutLimit before "$ls!": 4 s for the first listing answer

    int commandWaitMs = 3000;       // one command: write response + 1 s polling + margin
    int listingWaitMs = 6000;       // "$ls!": 4 s first answer + 1 s continuation + margin
    int storageReadWaitMs = 2000;   // one read of the storage directory or storage data
    int subscribeWaitMs = 2000;     // subscribe / unsubscribe of the live readings
    int subscribeSettleMs = 500;    // pause after switching live readings on (memory procedures)
    int connectWaitMs = 15000;      // connect request until connected and discovered
    int disconnectWaitMs = 2000;    // disconnect request until the event
    int reconnectPauseMs = 500;     // pauses inside Reconnect and BLEDisconnect
    int selectPauseMs = 2000;       // pause between choosing a listed device and connecting
    int maxAutoReconnects = 1;      // automatic reconnects after a failed discovery
    int repollMs = 5;               // pause before reading again when a read brought no answer yet
    int maxListingChars = 65536;    // a memory listing longer than this is cut off
};

} // namespace oxel
