#pragma once
// Message boxes and file dialogs of the windows, behind replaceable functions:
// the program shows the real dialogs, tests answer them without a modal loop.
#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

namespace oxel {
class Texts;
}

namespace oxel::gui {

struct Prompts {
    using MessageFn = std::function<QMessageBox::StandardButton(
        QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
        QMessageBox::StandardButtons buttons)>;
    // Returns the chosen path or an empty text when the user cancelled.
    using FileFn = std::function<QString(QWidget* parent, const QString& caption, const QString& folder,
                                         const QString& filter)>;

    MessageFn message;
    FileFn saveFile;
    FileFn openFile;

    // The real dialogs. With texts, Yes and No carry the program's own words
    // ("Ja"/"Nein") in the current language.
    static Prompts standard(const Texts* texts = nullptr);

    // Shortcuts with the program's default title.
    void info(QWidget* parent, const QString& text, const QString& title = QString()) const;
    void warning(QWidget* parent, const QString& text, const QString& title = QString()) const;
    bool askYesNo(QWidget* parent, const QString& text, const QString& title = QString()) const;
};

} // namespace oxel::gui
