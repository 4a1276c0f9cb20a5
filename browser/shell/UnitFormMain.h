#pragma once

#include "browser/records/VisitRecords.h"
#include "browser/shell/MainHost.h"
#include "browser/shell/UnitFrameWebBrowser.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QProgressBar;
class QWebEngineProfile;
class PaintPacer;
class PicturePanel;
class SkinButton;
class TabControl;
class TDm;
class TDownloadIEInterface;
class TMainMenu;
class TRestoreBar;
class TTabKeeper;
class TStoreNotices;
class TVisitRecorder;
class PageDialogs;
class WebBrowser;
class WebContext;

// The main window: a borderless, skinned window around the tabs. It owns the
// tab manager, the address bar and the page commands; the subsystems' commands
// objects serve their own menu items through TMainHost. Its controls are its
// own: others find them by object name.
class TFormMain : public QWidget, public TFrameHost, public TMainHost, private TVisitedTabs
{
    Q_OBJECT
public:
    // Where the pages keep their cookies, cache and storage: in the profile
    // folder (unless another process holds it), or in memory for this run.
    enum ProfileUse { OwnProfile, MemoryProfile };
    // How long a notice stays in the status bar before the page's status
    // shows again.
    static constexpr int NoticeMs = 10000;

    // appPath: the program folder, with a trailing separator. serviceSite:
    // scheme and host of the service's web server. dataPath: the folder of the
    // store in use and the web profile (ProgramFolders::dataFolder); empty:
    // the program folder.
    explicit TFormMain(const QString &appPath, const QString &serviceSite, const QString &dataPath = QString(),
                       ProfileUse profileUse = OwnProfile, QWidget *parent = nullptr);
    ~TFormMain() override;

    // The size rule: a window narrower than 800 pixels becomes 800 × 640.
    static QSize sizeRule(const QSize &size);

    // TFrameHost
    WebContext *webContext() const override { return m_context; }
    TDownloadIEInterface *tabManager() const override { return TabManager; }
    void frameStatusChanged(TFrameWebBrowser *frame) override;
    QString addressBarAddress() const override;

    // TMainHost
    TDm *store() const override { return Dm; }
    void openInNewTab(const QString &address) override;
    QImage backgroundPicture() const override;
    void setBackgroundPicture(const PanelPicture &picture) override;
    QString appPath() const override { return AppPath; }
    QString dataPath() const override { return m_dataPath; }
    QString serviceSite() const override { return m_serviceSite; }
    void showFirstTab() override;
    // A notice of a command: shown in the status bar at once.
    void showStatus(const QString &text) override;
    QWidget *dialogOwner() override { return this; }
    bool serveCommand(TCommand command, QObject *receiver, std::function<void()> handler) override;
    QObject *commandSource(TCommand command) const override;
    void refreshAddressList() override { P_Cdzl(); }

    // What pages ask of the user (dialogs, find bar, downloads).
    PageDialogs *pageDialogs() const { return Dialogs; }
    // The active page index minus 1: -1 on the first tab.
    int activeFrameIndex() const { return ActiveFrameIndex; }

    // The commands' table. Every menu item and button of the window, its own
    // and the subsystems' (never the submenus and separators).
    QList<QObject *> commandControls() const;
    // How often the item or button of this object name was served (once is
    // right; a second serving is refused), and whether it does nothing on
    // purpose.
    int servedTimes(const QString &objectName) const;
    bool isIdleCommand(const QString &objectName) const;
    static const char *const IdleCommands[5];

    // The file of the kept tabs for the data folder dataPath.
    static QString keptTabsPath(const QString &dataPath);
    // From now on the open added tabs are kept in the profile folder, and the
    // tabs a last run left there (it did not end normally) are offered back
    // in the restore bar. Nothing happens on a profile kept in memory.
    void keepTabs();
    TTabKeeper *tabKeeper() const { return m_keeper; }
    TRestoreBar *restoreBar() const { return m_restoreBar; }
    // Each address opens in an added tab at the end, in order.
    void openAddresses(const QStringList &addresses);
    // text stays in the status bar for NoticeMs, whatever the pages say.
    void showNotice(const QString &text);
    // The window comes out of the task bar, to the front, and takes the keys.
    void bringToFront();

    // Procedures of the window.
    void P_Cdzl();
    void P_TimeAddUrl();
    void P_WebFont(unsigned level);

signals:
    // The exit routine decided to end the program.
    void programEnded();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    // Esc that the page or the focused control left alone.
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    // Window chrome.
    void SpeedButton1Click();
    void btnzxhClick();
    void btnzddClick();
    void btnzdhClick();
    void suiImageButton13Click();
    // Tabs.
    void C1Click();
    void suiImageButton1Click();
    void N9Click();
    void N59Click();
    void N60Click();
    void PclParentClick();
    // Navigation.
    void bbtnFindClick();
    void cmbAddrKeyPress();
    void N56Click();
    void bbtnBackClick();
    void bbtnUpClick();
    void bbtnStopClick();
    void bbtnRefreshClick();
    void N5Click();
    void N6Click();
    // Page commands.
    void N58Click();
    void N62Click();
    void N63Click();
    void N64Click();
    void N65Click();
    void N66Click();
    void N67Click();
    void N69Click();
    void N70Click();
    void N72Click();
    void N73Click();
    void N74Click();
    void N75Click();
    void N76Click();
    void e200Click();
    void e150Click();
    void e100Click();
    void e50Click();
    void suiImageButton4Click();
    void Ping1Click();
    // Exit.
    void N55Click();
    // Keys.
    void focusAddressBar();
    void findInActivePage();
    void selectTab(int page);
    void nextTab(int step);
    void zoomStep(int direction);
    void toggleFullScreen();
    void escapePressed();
    void tabMiddleClicked(int page);
    // Capture and update.
    void btnZttClick();

private:
    // Serves the item or button of this object name (see serveCommand).
    bool serve(const QString &objectName, QObject *receiver, std::function<void()> handler);
    // Connects every item and button not yet bound to runCommand.
    void bindCommands();
    void runCommand(const QString &objectName);
    // The window's own menu item or button of this object name.
    QObject *control(const QString &objectName) const;
    // Every subsystem agrees that the program may end.
    bool mayExit();
    void FormCreate();
    void FormShow();
    void buildChrome();
    // Connects the window's own menu items to its handlers.
    void connectMenu();
    void layoutChrome();
    // The maximum-height rule: no taller than the screen's free area, except
    // in full screen, which covers the whole screen.
    void applyMaximumHeight();
    // The page commands act on this browser: null on the first tab.
    WebBrowser *activeAddedBrowser();
    // Back, forward, stop and refresh act on this one: the first tab's too.
    WebBrowser *activeBrowser();
    // The page commands' dialogs and downloads, made once.
    void setUpPageCommands();
    // The browser keys of the window (address bar, tabs, reload, zoom ...).
    void setUpKeys();
    // Esc belongs to the window only while a load or a page's full screen
    // can be ended.
    void updateEscapeKey();
    // The frame of the current tab, the first one included.
    TFrameWebBrowser *currentFrame() const;
    // The status bar shows the current tab's status text and load progress.
    void showCurrentFrameStatus();
    // After a tab closed: the page of the new current tab gets the keys, the
    // address bar is not left with its text selected.
    void tabClosed();
    // A text-size item of level (0 smallest … 4 largest).
    void textSizeItemClick(unsigned level);
    // The text-size marks: exactly one, on the level last applied.
    void markTextSize(int level);
    // The zoom menu's items, smallest first: the item, its factor and the
    // caption the zoom button takes.
    struct ZoomItem
    {
        const char *name;
        double factor;
        const char *caption;
    };
    static const ZoomItem ZoomItems[4];
    // Page zoom of the zoom item ZoomItems[i]: the mark, the page, the button's caption.
    void zoomItemClick(int i);
    // Ctrl+Shift+T: the added tab closed last comes back.
    void reopenClosedTab();
    // The restore bar's answers.
    void btnRestoreClick();
    void btnDeclineClick();
    // The program ends normally now.
    void programEnding();

    // TVisitedTabs: the current tab's caption and address for the visit recorder.
    bool currentVisit(QString *caption, QString *address) const override;
    void leaveItem(const QString &item) override;

    TDownloadIEInterface *TabManager = nullptr;
    QString AppPath;
    QString m_dataPath;
    // The background's pixels while dialogs borrow them (see backgroundPicture()).
    mutable QImage m_lentBackground;
    int ActiveFrameIndex = -1;
    TDm *Dm = nullptr;
    PageDialogs *Dialogs = nullptr;

    // Controls.
    PicturePanel *img_c = nullptr;
    QWidget *img_t = nullptr;
    QWidget *suiImagePanel7 = nullptr;
    SkinButton *SpeedButton1 = nullptr;
    SkinButton *bbtnBack = nullptr;
    SkinButton *bbtnUp = nullptr;
    SkinButton *bbtnStop = nullptr;
    SkinButton *bbtnRefresh = nullptr;
    QComboBox *cmbAddr = nullptr;
    SkinButton *bbtnFind = nullptr;
    SkinButton *btnScdq = nullptr;
    SkinButton *btnZtt = nullptr;
    SkinButton *btnqc = nullptr;
    SkinButton *suiImageButton10 = nullptr;
    SkinButton *suiImageButton4 = nullptr;
    SkinButton *SpeedButton2 = nullptr;
    SkinButton *btnzxh = nullptr;
    SkinButton *btnzdd = nullptr;
    SkinButton *btnzdh = nullptr;
    SkinButton *suiImageButton13 = nullptr;
    TabControl *PclParent = nullptr;
    QWidget *TabSheet1 = nullptr;
    TFrameWebBrowser *FrameWebBrowserDefault = nullptr;
    QWidget *suiImagePanel9 = nullptr;
    QLabel *Label1 = nullptr;
    QWidget *suiImagePanel1 = nullptr;
    QProgressBar *suiProgressBar1 = nullptr;
    SkinButton *suiImageButton1 = nullptr;
    SkinButton *suiImageButton5 = nullptr;
    TMainMenu *m_menu = nullptr;
    // The status bar and the tab captions repaint at most every
    // ChromePaintIntervalMs while pages load.
    static constexpr int ChromePaintIntervalMs = 200;
    // The store file's check starts with the first page's end, or this long
    // after the window is shown.
    static constexpr int StoreCheckAtLatestMs = 5000;
    PaintPacer *m_chromePacer = nullptr;

    QString m_serviceSite;
    QWebEngineProfile *m_profile = nullptr;
    WebContext *m_context = nullptr;
    // The subsystems that take part in the window's life (shown, exit).
    QList<TSubsystem *> m_subsystems;
    struct Served
    {
        int times = 0;
        QPointer<QObject> receiver;
        std::function<void()> handler;
    };
    QHash<QString, Served> m_served;
    QSet<QString> m_idle;
    TStoreNotices *m_storeNotices = nullptr;
    TVisitRecorder *m_visits = nullptr;
    int m_textSizeLevel = 2;
    // The modeless dialogs a minimise took down, shown again on restore.
    QList<QPointer<QWidget>> m_hiddenByMinimise;
    bool m_shown = false;
    // F11 put the window in full screen (not a page).
    bool m_keyFullScreen = false;
    Qt::WindowStates m_stateBeforeKeyFullScreen;
    bool m_ending = false;
    TTabKeeper *m_keeper = nullptr;
    TRestoreBar *m_restoreBar = nullptr;
    QString m_notice;
    QTimer m_noticeTimer;
};
