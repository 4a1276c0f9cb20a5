#include "browser/capture/CaptureSupport.h"

#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImageWriter>

namespace CaptureSupport {

const char *const GrabFailedText = "截图失败：当前桌面不允许程序截取屏幕。";

namespace {

FileNameHook &fileNameHook()
{
    static FileNameHook hook;
    return hook;
}

QString askFileName(QWidget *window)
{
    if (fileNameHook())
        return fileNameHook()(window);
    // No title, filter or folder of our own: whatever the desktop's save
    // dialog offers.
    return QFileDialog::getSaveFileName(window);
}

void report(QWidget *parent, const QString &text)
{
    // Shown like any error that reaches the application: its text under the
    // application's title.
    MessageBox::show(parent, text, QCoreApplication::applicationName(), QMessageBox::Critical);
}

} // namespace

Grabber screenGrabber()
{
    return [](QObject *context, ScreenGrab::Done done) { ScreenGrab::grabPrimaryScreen(context, std::move(done)); };
}

QString writeBitmap(const QString &path, const QImage &picture)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(path), file.errorString());
    QImageWriter writer(&file, "bmp");
    const bool written = writer.write(picture);
    file.close();
    // A full disk shows only here; the file was made but is not the picture.
    if (!written || file.error() != QFileDevice::NoError) {
        const QString reason = file.error() != QFileDevice::NoError ? file.errorString() : writer.errorString();
        return QStringLiteral("Cannot write file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason);
    }
    return {};
}

bool savePicture(QWidget *window, const QImage &picture)
{
    const QString path = askFileName(window);
    if (path.isEmpty())
        return false;
    const QString failure = writeBitmap(path, picture);
    if (failure.isEmpty())
        return true;
    report(window, failure);
    return false;
}

void setFileNameHook(FileNameHook hook)
{
    fileNameHook() = std::move(hook);
}

void reportGrabFailure(QWidget *parent)
{
    MessageBox::show(parent, QString::fromUtf8(GrabFailedText), QCoreApplication::applicationName(),
                     QMessageBox::Warning);
}

} // namespace CaptureSupport
