#pragma once

#include <QString>

class QWidget;

// The save dialogs of the browser (save a page, save a download): Qt's own
// file dialog, large enough that its columns show their headings and the
// file names whole. Returns the chosen file, empty when cancelled.
QString chooseSaveFile(QWidget *owner, const QString &caption, const QString &path,
                       const QString &filters = QString(), QString *selectedFilter = nullptr);

// The file list's type column in Chinese: "文件夹", "网页", "图片 PNG", and for a
// suffix without a name of its own "XYZ 文件".
QString fileTypeName(const QString &fileName, bool isFolder);
