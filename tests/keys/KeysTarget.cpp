// Receiving end of the keystroke test: a text field that keeps what it was
// typed in a file (argument 1), rewritten on every change and on closing, so
// the test can read it while the program runs and after it was closed.
#include <QApplication>
#include <QPlainTextEdit>
#include <QSaveFile>

namespace {

void Save(const QString& path, const QString& text)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text.toUtf8());
        file.commit();
    }
}

class Receiver : public QPlainTextEdit {
public:
    explicit Receiver(QString path) : m_path(std::move(path))
    {
        connect(this, &QPlainTextEdit::textChanged, this, [this] { Save(m_path, toPlainText()); });
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        Save(m_path, toPlainText());
        QPlainTextEdit::closeEvent(event);
    }

private:
    QString m_path;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    Receiver edit(QString::fromLocal8Bit(argv[1]));
    edit.setWindowTitle(QStringLiteral("Keys target"));
    edit.resize(600, 300);
    edit.show();
    return app.exec();
}
