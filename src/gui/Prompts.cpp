/*
 * Builds the real dialogs behind replaceable function fields and adds three shortcuts that call
 * through them. standard() fills message, saveFile and openFile with lambdas over QMessageBox and
 * QFileDialog. info, warning and askYesNo all go through message, so swapping that one field
 * answers every shortcut.
 */
#include "Prompts.h"

#include "app/AppInfo.h"
#include "app/Texts.h"

#include <QAbstractButton>
#include <QFileDialog>

namespace oxel::gui {

Prompts Prompts::standard(const Texts* texts)
{
    Prompts p;
    p.message = [texts](QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                        QMessageBox::StandardButtons buttons) {
        QMessageBox box(icon, title, text, buttons, parent);
        // Without texts, Yes and No keep Qt's own labels; with texts, trimmed() strips surrounding
        // whitespace from the table entries before they become labels.
        if (texts) {
            if (auto* yes = box.button(QMessageBox::Yes))
                yes->setText(texts->message(58).trimmed());
            if (auto* no = box.button(QMessageBox::No))
                no->setText(texts->message(59).trimmed());
        }
        // exec() returns the clicked standard button's value, so the cast gives callers something
        // to compare with QMessageBox::Yes.
        return static_cast<QMessageBox::StandardButton>(box.exec());
    };
    p.saveFile = [](QWidget* parent, const QString& caption, const QString& folder, const QString& filter) {
        return QFileDialog::getSaveFileName(parent, caption, folder, filter);
    };
    p.openFile = [](QWidget* parent, const QString& caption, const QString& folder, const QString& filter) {
        return QFileDialog::getOpenFileName(parent, caption, folder, filter);
    };
    return p;
}

void Prompts::info(QWidget* parent, const QString& text, const QString& title) const
{
    // An empty message function shows nothing, and an empty title falls back to WindowTitle().
    if (message)
        message(parent, QMessageBox::Information, title.isEmpty() ? WindowTitle() : title, text, QMessageBox::Ok);
}

void Prompts::warning(QWidget* parent, const QString& text, const QString& title) const
{
    if (message)
        message(parent, QMessageBox::Warning, title.isEmpty() ? WindowTitle() : title, text, QMessageBox::Ok);
}

bool Prompts::askYesNo(QWidget* parent, const QString& text, const QString& title) const
{
    // With no message function the question counts as answered No.
    if (!message)
        return false;
    return message(parent, QMessageBox::Question, title.isEmpty() ? WindowTitle() : title, text,
                   QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

} // namespace oxel::gui
