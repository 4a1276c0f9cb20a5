#include "browser/shell/SaveFileDialog.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QTreeView>

namespace {

// Dates of the file list in Chinese order, "2026-12-11 19:26".
class ChineseDates : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole && index.column() == 3) {
            if (auto *files = qobject_cast<QFileSystemModel *>(sourceModel()))
                return files->lastModified(mapToSource(index)).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        }
        return QIdentityProxyModel::data(index, role);
    }
};

} // namespace

void sizeFileDialogColumns(QFileDialog *dialog)
{
    dialog->resize(qMax(dialog->width(), 780), qMax(dialog->height(), 480));
    // The detail view's columns: the name takes what the others leave.
    for (QTreeView *view : dialog->findChildren<QTreeView *>()) {
        QHeaderView *header = view->header();
        header->setMinimumSectionSize(header->fontMetrics().horizontalAdvance(QStringLiteral("修改日期")) + 24);
        for (int i = 1; i < header->count(); ++i)
            header->resizeSection(i, qMax(header->sectionSize(i), header->sectionSizeHint(i) + 16));
        header->resizeSection(0, qMax(header->sectionSize(0), 300));
        // Once a folder is read, the size, type and date show whole.
        if (auto *files = dialog->findChild<QFileSystemModel *>()) {
            QObject::connect(files, &QFileSystemModel::directoryLoaded, view, [view] {
                for (int i = 1; i < view->header()->count(); ++i) {
                    const int before = view->header()->sectionSize(i);
                    view->resizeColumnToContents(i);
                    if (view->header()->sectionSize(i) < before)
                        view->header()->resizeSection(i, before);
                }
            });
        }
    }
}

QString chooseSaveFile(QWidget *owner, const QString &caption, const QString &path, const QString &filters,
                       QString *selectedFilter)
{
    QFileDialog dialog(owner, caption, path, filters);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.setProxyModel(new ChineseDates(&dialog));
    if (selectedFilter && !selectedFilter->isEmpty())
        dialog.selectNameFilter(*selectedFilter);
    sizeFileDialogColumns(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    if (selectedFilter)
        *selectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().constFirst();
}
