/*
 * Collects the downloads of one web profile and lists them in this dialog. When the profile asks
 * for a download, downloadRequested proposes a cleaned file name in the download folder and asks
 * for a path, through the chooser set by setPathChooser or the save dialog. It then cancels the
 * request, or accepts it into the chosen folder, or refuses it when that folder cannot be written.
 * Each accepted or refused download gets a row from makeRow. addRow keeps the row in step with the
 * request's signals, and downloadEnded is sent once per row when its download stops, or at once
 * for a refused one.
 */
#include "browser/shell/DownloadManager.h"
#include "browser/shell/SaveFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

#include <memory>

DownloadManager::DownloadManager(QWebEngineProfile *profile, QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("frmDownloads"));
    setWindowTitle(QStringLiteral("下载"));
    resize(460, 240);
    auto *outer = new QVBoxLayout(this);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto *list = new QWidget(scroll);
    m_rows = new QVBoxLayout(list);
    // The stretch must stay the layout's last item: makeRow inserts each row just above it, so the
    // rows stay packed at the top of the list.
    m_rows->addStretch();
    scroll->setWidget(list);
    outer->addWidget(scroll);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    // Close only hides the dialog, so its rows and their connections stay and show again on the
    // next download.
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    outer->addWidget(close, 0, Qt::AlignRight);

    // Direct: a download not accepted inside this signal is cancelled.
    connect(profile, &QWebEngineProfile::downloadRequested, this, &DownloadManager::downloadRequested,
            Qt::DirectConnection);
}

// Decodes, keeps only the last part of any path, and replaces forbidden and control characters.
// For example "a%2Fb%3A.txt" decodes to "a/b:.txt", keeps "b:.txt", and gives "b_.txt". A name
// that ends up empty, ".", or ".." becomes "download".
QString DownloadManager::suggestedName(const QString &name)
{
    QString n = QUrl::fromPercentEncoding(name.toUtf8());
    n = QFileInfo(n).fileName(); // never a path of its own
    static const QString bad = QStringLiteral("\\/:*?\"<>|");
    for (QChar &c : n) {
        if (bad.contains(c) || c.unicode() < 32)
            c = QLatin1Char('_');
    }
    n = n.trimmed();
    if (n.isEmpty() || n == QLatin1String(".") || n == QLatin1String(".."))
        return QStringLiteral("download");
    return n;
}

// Any code not listed here, such as 0, falls to the general file-write text, as FileFailed does.
QString DownloadManager::reasonText(int reason)
{
    using R = QWebEngineDownloadRequest;
    switch (reason) {
    case R::FileAccessDenied:
        return QStringLiteral("没有写入文件的权限");
    case R::FileNoSpace:
        return QStringLiteral("磁盘空间不足");
    case R::FileNameTooLong:
        return QStringLiteral("文件名或路径太长");
    case R::FileTooLarge:
        return QStringLiteral("文件太大");
    case R::FileVirusInfected:
        return QStringLiteral("文件含有病毒");
    case R::FileTransientError:
        return QStringLiteral("文件暂时无法写入");
    case R::FileBlocked:
        return QStringLiteral("文件已被阻止");
    case R::FileSecurityCheckFailed:
        return QStringLiteral("文件未通过安全检查");
    case R::FileTooShort:
        return QStringLiteral("文件不完整");
    case R::FileHashMismatch:
        return QStringLiteral("文件校验失败");
    case R::NetworkFailed:
        return QStringLiteral("网络错误");
    case R::NetworkTimeout:
        return QStringLiteral("网络超时");
    case R::NetworkDisconnected:
        return QStringLiteral("网络已断开");
    case R::NetworkServerDown:
        return QStringLiteral("服务器已关闭");
    case R::NetworkInvalidRequest:
        return QStringLiteral("无效的网络请求");
    case R::ServerFailed:
        return QStringLiteral("服务器出错");
    case R::ServerBadContent:
        return QStringLiteral("服务器上没有此文件");
    case R::ServerUnauthorized:
        return QStringLiteral("服务器要求登录");
    case R::ServerCertProblem:
        return QStringLiteral("服务器证书有问题");
    case R::ServerForbidden:
        return QStringLiteral("服务器拒绝访问");
    case R::ServerUnreachable:
        return QStringLiteral("无法连接服务器");
    case R::UserCanceled:
        return QStringLiteral("已取消");
    case R::FileFailed:
    default:
        return QStringLiteral("无法写入文件");
    }
}

// Only the three end states have their own text. Requested, in-progress and unknown states all
// read as downloading, and reason is looked at only for an interrupted download.
QString DownloadManager::stateText(int state, int reason)
{
    switch (state) {
    case QWebEngineDownloadRequest::DownloadCompleted:
        return QStringLiteral("已完成");
    case QWebEngineDownloadRequest::DownloadCancelled:
        return QStringLiteral("已取消");
    case QWebEngineDownloadRequest::DownloadInterrupted:
        return QStringLiteral("失败：%1").arg(reasonText(reason));
    default:
        return QStringLiteral("正在下载");
    }
}

QString DownloadManager::unwritableFolderText()
{
    return QStringLiteral("失败：无法写入所选文件夹");
}

bool DownloadManager::canWriteIn(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        return false;
    // The XXXXXX is replaced by a unique suffix, so the probe cannot clash with a file already in
    // the folder. QTemporaryFile removes the probe again when it goes out of scope.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".download-XXXXXX")));
    return probe.open();
}

// An empty answer means the user gave no path, and the caller cancels the download.
QString DownloadManager::askPath(const QString &suggestedPath)
{
    if (m_chooser)
        return m_chooser(suggestedPath);
    return chooseSaveFile(parentWidget(), QStringLiteral("文件下载"), suggestedPath);
}

// Runs inside the profile's signal, so accept or cancel must happen before it returns. Requests
// that are no longer in the requested state are left alone, and so are never listed twice.
void DownloadManager::downloadRequested(QWebEngineDownloadRequest *download)
{
    if (download->state() != QWebEngineDownloadRequest::DownloadRequested)
        return;
    // A page saved by "另存为" already has its file.
    if (download->isSavePageDownload()) {
        download->accept();
        addRow(download);
        return;
    }
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // With no download location known, the home folder is proposed instead.
    if (dir.isEmpty())
        dir = QDir::homePath();
    const QString path = askPath(QDir(dir).filePath(suggestedName(download->downloadFileName())));
    if (path.isEmpty()) {
        download->cancel();
        return;
    }
    const QFileInfo target(path);
    // A folder that cannot take the file is said at once, not after the
    // engine fails to write it.
    if (!canWriteIn(target.absolutePath())) {
        download->cancel();
        addRefusedRow(target.fileName(), target.absolutePath());
        show();
        raise();
        return;
    }
    // The chosen path is split into folder and name, because the engine takes the two separately.
    // Both must be set before accept().
    download->setDownloadDirectory(target.absolutePath());
    download->setDownloadFileName(target.fileName());
    download->accept();
    addRow(download);
    show();
    raise();
}

// Builds one row, adds it to the list, and returns the parts that change later. The name label is
// not returned because it never changes.
DownloadManager::Row DownloadManager::makeRow(const QString &fileName, const QString &stateWords)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(2, 2, 2, 2);
    auto *name = new QLabel(fileName, row);
    name->setMinimumWidth(140);
    Row parts;
    parts.bar = new QProgressBar(row);
    parts.state = new QLabel(stateWords, row);
    parts.state->setObjectName(QStringLiteral("lblDownloadState"));
    parts.cancel = new QPushButton(QStringLiteral("取消"), row);
    layout->addWidget(name, 1);
    layout->addWidget(parts.bar, 1);
    layout->addWidget(parts.state);
    layout->addWidget(parts.cancel);
    // count() includes the final stretch, so count() - 1 is the slot just above it. For example,
    // with two rows and the stretch, count() is 3 and the new row goes at index 2.
    m_rows->insertWidget(m_rows->count() - 1, row);
    return parts;
}

void DownloadManager::addRow(QWebEngineDownloadRequest *download)
{
    const Row parts = makeRow(download->downloadFileName(), stateText(download->state()));
    QProgressBar *bar = parts.bar;
    QLabel *state = parts.state;
    QPushButton *cancel = parts.cancel;
    // A 0..0 range shows a busy bar until the total size is known.
    bar->setRange(0, 0);

    // The request may be deleted before its row is, so each handler checks this guarded pointer
    // and does nothing once it is null.
    QPointer<QWebEngineDownloadRequest> item(download);
    connect(cancel, &QPushButton::clicked, this, [item] {
        if (item)
            item->cancel();
    });
    // With bar as the context, the connection goes away with the row. The bar counts in
    // thousandths: 3 MB received of 12 MB gives 3·1000/12 = 250. A total of 0 or less (unknown)
    // leaves the bar busy.
    connect(download, &QWebEngineDownloadRequest::receivedBytesChanged, bar, [bar, item] {
        if (!item)
            return;
        const qint64 total = item->totalBytes();
        if (total > 0) {
            bar->setRange(0, 1000);
            bar->setValue(int(item->receivedBytes() * 1000 / total));
        }
    });
    // Every state it can end in: completed, cancelled, or interrupted (which
    // the engine does not count as finished when it could be resumed).
    auto ended = std::make_shared<bool>(false);
    auto update = [this, item, bar, state, cancel, ended] {
        if (!item)
            return;
        const auto s = item->state();
        // Only end states change the row.
        if (s == QWebEngineDownloadRequest::DownloadRequested || s == QWebEngineDownloadRequest::DownloadInProgress)
            return;
        const bool completed = s == QWebEngineDownloadRequest::DownloadCompleted;
        bar->setRange(0, 1000);
        bar->setValue(completed ? 1000 : 0);
        state->setText(stateText(s, item->interruptReason()));
        // An interrupted download can still be discarded.
        cancel->setEnabled(s == QWebEngineDownloadRequest::DownloadInterrupted);
        // Several of the three signals can fire for the same end; only the first sends
        // downloadEnded, with the full path built from the engine's folder and file name.
        if (!*ended) {
            *ended = true;
            emit downloadEnded(QDir(item->downloadDirectory()).filePath(item->downloadFileName()), completed);
        }
    };
    connect(download, &QWebEngineDownloadRequest::stateChanged, this, update);
    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, update);
    connect(download, &QWebEngineDownloadRequest::interruptReasonChanged, this, update);
}

// A row for a download that never started: its folder cannot be written.
void DownloadManager::addRefusedRow(const QString &fileName, const QString &folder)
{
    // The refused row shows an empty bar, has the folder as tooltip on its state, and has nothing
    // to cancel. downloadEnded fires at once with completed false, because no request is left to
    // report an end.
    const Row parts = makeRow(fileName, unwritableFolderText());
    parts.bar->setRange(0, 1000);
    parts.bar->setValue(0);
    parts.state->setToolTip(folder);
    parts.cancel->setEnabled(false);
    emit downloadEnded(QDir(folder).filePath(fileName), false);
}
