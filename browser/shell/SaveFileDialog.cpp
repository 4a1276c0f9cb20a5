/*
 * chooseSaveFile builds Qt's own save dialog in detail view, puts a proxy model before its file
 * list that rewrites the type and date cells, enlarges the dialog and its columns, then runs it
 * modally. The result is the first chosen file, or empty on cancel. fileTypeName maps a suffix to
 * a Chinese type name, and the proxy calls it for each type cell.
 */
#include "browser/shell/SaveFileDialog.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QTreeView>

namespace {

// The file list's columns as a Chinese reader expects them: the type in
// Chinese words (the system's are English) and dates in Chinese order,
// "2026-12-11 19:26".
class ChineseColumns : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        auto *files = qobject_cast<QFileSystemModel *>(sourceModel());
        // In a QFileSystemModel column 2 holds the type and column 3 the date modified; any other
        // column, role or source model passes through unchanged.
        if (files && role == Qt::DisplayRole && index.column() == 2) {
            // The file model reads only its own indexes, so the proxy's index is mapped first.
            const QModelIndex source = mapToSource(index);
            // fileName() reads the display text of the column it is given.
            return fileTypeName(files->fileName(source.siblingAtColumn(0)), files->isDir(source));
        }
        if (files && role == Qt::DisplayRole && index.column() == 3)
            return files->lastModified(mapToSource(index)).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        return QIdentityProxyModel::data(index, role);
    }
};

// Gives dialog a size for its columns and widens them to their headings.
void sizeFileDialogColumns(QFileDialog *dialog)
{
    // Only grows: a dialog already larger keeps its size.
    dialog->resize(qMax(dialog->width(), 780), qMax(dialog->height(), 480));
    // The detail view's columns: the name takes what the others leave.
    for (QTreeView *view : dialog->findChildren<QTreeView *>()) {
        QHeaderView *header = view->header();
        // No column can be made narrower than the "修改日期" heading plus 24 pixels.
        header->setMinimumSectionSize(header->fontMetrics().horizontalAdvance(QStringLiteral("修改日期")) + 24);
        // Columns from 1 on get at least their heading's hint plus 16, and are never narrowed
        // here.
        for (int i = 1; i < header->count(); ++i)
            header->resizeSection(i, qMax(header->sectionSize(i), header->sectionSizeHint(i) + 16));
        header->resizeSection(0, qMax(header->sectionSize(0), 300));
        // Once a folder is read, the size, type and date show whole.
        if (auto *files = dialog->findChild<QFileSystemModel *>()) {
            // Fires each time a folder has been read. The view is the context, so the connection
            // ends with the view.
            QObject::connect(files, &QFileSystemModel::directoryLoaded, view, [view] {
                for (int i = 1; i < view->header()->count(); ++i) {
                    const int before = view->header()->sectionSize(i);
                    view->resizeColumnToContents(i);
                    // resizeColumnToContents may shrink a column, so its earlier width comes back.
                    if (view->header()->sectionSize(i) < before)
                        view->header()->resizeSection(i, before);
                }
            });
        }
    }
}

} // namespace

QString fileTypeName(const QString &fileName, bool isFolder)
{
    if (isFolder)
        return QStringLiteral("文件夹");
    // Built once, on the first call that is not for a folder.
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> n;
        const auto add = [&n](std::initializer_list<const char *> suffixes, const QString &name) {
            for (const char *suffix : suffixes)
                n.insert(QString::fromLatin1(suffix), name);
        };
        add({"htm", "html", "shtml", "xhtml"}, QStringLiteral("网页"));
        add({"mht", "mhtml"}, QStringLiteral("Web 档案"));
        add({"txt", "text", "log"}, QStringLiteral("文本文件"));
        add({"ini", "cfg", "conf"}, QStringLiteral("配置文件"));
        add({"png"}, QStringLiteral("图片 PNG"));
        add({"jpg", "jpeg", "jpe", "jfif"}, QStringLiteral("图片 JPEG"));
        add({"gif"}, QStringLiteral("图片 GIF"));
        add({"bmp"}, QStringLiteral("图片 BMP"));
        add({"webp"}, QStringLiteral("图片 WebP"));
        add({"svg", "svgz"}, QStringLiteral("图片 SVG"));
        add({"ico"}, QStringLiteral("图标"));
        add({"pdf"}, QStringLiteral("PDF 文档"));
        add({"zip", "rar", "7z", "gz", "tgz", "bz2", "xz", "tar", "zst"}, QStringLiteral("压缩文件"));
        add({"doc", "docx", "odt", "rtf", "wps"}, QStringLiteral("文字处理文档"));
        add({"xls", "xlsx", "ods", "csv", "et"}, QStringLiteral("电子表格"));
        add({"ppt", "pptx", "odp", "dps"}, QStringLiteral("演示文稿"));
        add({"mp3", "wav", "flac", "ogg", "m4a", "aac", "wma"}, QStringLiteral("音频文件"));
        add({"mp4", "avi", "mkv", "webm", "mov", "wmv", "flv", "rmvb"}, QStringLiteral("视频文件"));
        add({"exe", "msi", "com"}, QStringLiteral("应用程序"));
        add({"js"}, QStringLiteral("JavaScript 脚本"));
        add({"css"}, QStringLiteral("样式表"));
        add({"torrent"}, QStringLiteral("种子文件"));
        return n;
    }();
    // suffix() is the text after the last dot: "a.tar.gz" gives "gz", which is "压缩文件".
    const QString suffix = QFileInfo(fileName).suffix();
    // A name with no suffix, such as "README", is a plain "文件".
    if (suffix.isEmpty())
        return QStringLiteral("文件");
    // Looked up in lower case, so "PNG" finds "图片 PNG"; an unknown "xyz" becomes "XYZ 文件".
    return names.value(suffix.toLower(), suffix.toUpper() + QStringLiteral(" 文件"));
}

QString chooseSaveFile(QWidget *owner, const QString &caption, const QString &path, const QString &filters,
                       QString *selectedFilter)
{
    QFileDialog dialog(owner, caption, path, filters);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The proxy model and the tree views searched for when sizing exist only in Qt's own dialog,
    // not a native one.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    // Owned by the dialog and deleted with it.
    dialog.setProxyModel(new ChineseColumns(&dialog));
    // selectedFilter is in and out: it picks the filter shown first, and receives the chosen one
    // only on accept.
    if (selectedFilter && !selectedFilter->isEmpty())
        dialog.selectNameFilter(*selectedFilter);
    sizeFileDialogColumns(&dialog);
    // On a cancel, or when no file is chosen, selectedFilter is left as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    if (selectedFilter)
        *selectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().constFirst();
}
