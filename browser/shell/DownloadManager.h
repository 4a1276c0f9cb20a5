#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QWebEngineDownloadRequest;
class QWebEngineProfile;

// The downloads of one profile: a link to a file asks where to save it, and
// the small window "下载" lists each download with its progress, its end and
// a button that cancels it.
class DownloadManager : public QDialog
{
    Q_OBJECT
public:
    // Answers where a download goes: the chosen file path, or empty to cancel.
    using PathChooser = std::function<QString(const QString &suggestedPath)>;

    DownloadManager(QWebEngineProfile *profile, QWidget *owner);

    // Replaces the save dialog (tests answer in its place).
    void setPathChooser(PathChooser chooser) { m_chooser = std::move(chooser); }

    // The file name a download suggests, decoded and safe to use as a name.
    static QString suggestedName(const QString &name);
    // The text of a download's state in the list; reason: the engine's
    // interrupt reason code (its own texts are English).
    static QString stateText(int state, int reason = 0);
    // The Chinese text of an interrupt reason code.
    static QString reasonText(int reason);
    // The state text of a download refused because its folder cannot be written.
    static QString unwritableFolderText();
    // True when a file can be made in folder (tried, not guessed from its
    // permissions: the program may run as root or on a read-only disk).
    static bool canWriteIn(const QString &folder);

signals:
    // A download ended (completed, cancelled or interrupted).
    void downloadEnded(const QString &path, bool completed);

private:
    // One line of the list: the file's name, a bar, the state and a button
    // that cancels, added above the list's end.
    struct Row {
        QProgressBar *bar = nullptr;
        QLabel *state = nullptr;
        QPushButton *cancel = nullptr;
    };
    Row makeRow(const QString &fileName, const QString &stateWords);
    void downloadRequested(QWebEngineDownloadRequest *download);
    void addRow(QWebEngineDownloadRequest *download);
    void addRefusedRow(const QString &fileName, const QString &folder);
    QString askPath(const QString &suggestedPath);

    PathChooser m_chooser;
    QVBoxLayout *m_rows;
};
