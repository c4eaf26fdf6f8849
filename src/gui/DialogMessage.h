#pragma once
// Information boxes of the small windows go through one replaceable function,
// so tests can read the text instead of blocking on a modal box.
#include "app/AppInfo.h"

#include <QMessageBox>
#include <QString>
#include <QWidget>
#include <functional>

namespace oxel {

using MessageFn = std::function<void(QWidget* parent, const QString& text)>;

// A plain information box with the program's title.
inline void DefaultMessage(QWidget* parent, const QString& text)
{
    QMessageBox::information(parent, ProgramTitle(), text);
}

} // namespace oxel
