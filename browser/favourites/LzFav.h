#pragma once

#include "browser/favourites/FavouritesImport.h"
#include "browser/favourites/FavouritesSources.h"
#include "platform/BorderlessDialog.h"

#include <QTimer>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class SkinButton;
class TMainHost;
class WebBrowser;

// The import dialog "收藏夹": its own browser control shows LzFav.htm, and
// "开始导入" files every link of that page with the favourites service, one a
// second, under the optional password.
class TfrmLzFav : public BorderlessDialog
{
    Q_OBJECT
public:
    // sender: how filing requests travel (null: plain GET requests).
    explicit TfrmLzFav(TMainHost &host, std::unique_ptr<FilingSender> sender = nullptr);

    // The page file the dialog shows.
    QString pageFile() const;
    // The pause after each request (1000 ms).
    void setRequestInterval(int ms) { m_import->setInterval(ms); }
    // True once the page the dialog shows has loaded.
    bool pageReady() const { return m_pageReady; }

    // The sources the page file was written from; a file added with
    // "从文件导入…" joins them and the page is written and loaded again.
    void setSources(QList<LzFav::SourceReading> sources) { m_sources = std::move(sources); }
    const QList<LzFav::SourceReading> &sources() const { return m_sources; }
    // Who picks the bookmarks file (a file dialog; tests answer for the user).
    void setFileChooser(std::function<QString()> choose) { m_chooseFile = std::move(choose); }

    QWidget *suiImagePanel2 = nullptr;
    SkinButton *suiImageButton13 = nullptr;
    WebBrowser *webFavorites = nullptr;
    QWidget *bottomPanel = nullptr;
    QLabel *Label1 = nullptr;
    QCheckBox *suiCheckBox1 = nullptr;
    QLineEdit *edtCheck = nullptr;
    QProgressBar *suiProgressBar1 = nullptr;
    QPushButton *bbtnOk = nullptr;
    QPushButton *btnFile = nullptr;
    QTimer *Timer1 = nullptr;

signals:
    // The import is over and its closing message was shown.
    void importFinished(int failed);
    // A bookmarks file was read and the page shows it (or says why not).
    void fileAdded();

public slots:
    void suiImageButton13Click();
    void suiCheckBox1Click();
    void bbtnOkClick();
    void Timer1Timer();
    void btnFileClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void loadPage();
    void readLinksAndStart();
    void importAdvanced();
    void importOver(int failed);

    TMainHost &m_host;
    FavouritesImport *m_import = nullptr;
    QDate m_importDate;
    QList<LzFav::SourceReading> m_sources;
    std::function<QString()> m_chooseFile;
    int m_leftOut = 0;
    bool m_reading = false;
    bool m_pageReady = false;
    bool m_waitingForPage = false;
    bool m_busy = false;
};
