#pragma once
// Runs the command-line front end in the test process, its two channels
// caught in buffers.
#include "cli/CliApp.h"

#include <QBuffer>
#include <QString>

struct Result {
    int rc;
    QString out;
    QString err;
};

struct Bytes {
    int rc;
    QByteArray out;
    QByteArray err;
};

// The flags say what the two channels stand for: a terminal or not.
inline Bytes RunCliBytes(const QStringList& args, bool outIsTerminal = false, bool errIsTerminal = false)
{
    QBuffer out, err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    oxel::cli::Console console;
    console.out = &out;
    console.err = &err;
    console.outIsTerminal = outIsTerminal;
    console.errIsTerminal = errIsTerminal;
    const int rc = oxel::cli::Run(args, console);
    return {rc, out.data(), err.data()};
}

inline Result RunCli(const QStringList& args, bool outIsTerminal = false, bool errIsTerminal = false)
{
    const Bytes b = RunCliBytes(args, outIsTerminal, errIsTerminal);
    return {b.rc, QString::fromUtf8(b.out), QString::fromUtf8(b.err)};
}
