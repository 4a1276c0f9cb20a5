#include "browser/shell/UnitFormMain.h"

#include "browser/capture/CaptureCommands.h"
#include "browser/favourites/FavouritesCommands.h"
#include "browser/records/RecordsCommands.h"
#include "browser/utilities/UtilityCommands.h"
#include "browser/update/UpdateCommands.h"
#include "browser/records/RecordRows.h"
#include "browser/records/StoreNotices.h"
#include "browser/records/VisitRecords.h"
#include "browser/common/AddressRules.h"
#include "browser/shell/MainMenu.h"
#include "browser/shell/DownloadIEInterface.h"
#include "browser/shell/KeptTabs.h"
#include "browser/shell/RestoreBar.h"
#include "browser/common/Pictures.h"
#include "browser/common/ProgramFolders.h"
#include "browser/common/ServiceSite.h"
#include "browser/shell/TabStrip.h"
#include "platform/HeapRelief.h"
#include "platform/MessageBox.h"
#include "platform/PaintPacer.h"
#include "platform/SkinWidgets.h"
#include "platform/WebBrowser.h"
#include "platform/WebContext.h"
#include "platform/WebEngineSetup.h"
#include "platform/WindowHelpers.h"
#include "store/Dmsystem.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineProfile>

#include <type_traits>
#include <utility>

namespace {

constexpr int DesignWidth = 1082;

// Places a control at its designed place; a right-anchored one keeps its
// designed distance to the right edge.
void place(QWidget *w, int x, int y, int width, int height, bool right = false, int parentWidth = 0)
{
    if (right)
        x = parentWidth - (DesignWidth - x);
    w->setGeometry(x, y, width, height);
}

QFont songFont(int pixelSize)
{
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(pixelSize);
    return f;
}

} // namespace

TFormMain::TFormMain(const QString &appPath, const QString &serviceSite, const QString &dataPath,
                     ProfileUse profileUse, QWidget *parent)
    : QWidget(parent), AppPath(appPath), m_dataPath(dataPath.isEmpty() ? appPath : dataPath),
      m_serviceSite(serviceSite)
{
    if (!AppPath.endsWith(QLatin1Char('/')))
        AppPath += QLatin1Char('/');
    if (!m_dataPath.endsWith(QLatin1Char('/')))
        m_dataPath += QLatin1Char('/');
    setObjectName(QStringLiteral("FormMain"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("岚舟 - Lanzo Browser"));
    setFont(songFont(14));
    resize(DesignWidth, 622);

    m_profile = profileUse == MemoryProfile
                    ? WebEngineSetup::memoryProfile()
                    : WebEngineSetup::persistentProfile(QStringLiteral("LzIE"), ProgramFolders::profileFolder(m_dataPath));
    m_context = new WebContext(m_profile, this);
    m_context->setStatusTexts({QStringLiteral("正在打开网页 %1 ..."), QStringLiteral("完成")});
    Dm = new TDm(m_dataPath);

    buildChrome();
    connectMenu();
    m_subsystems.append(new TRecordsCommands(*this, this));
    m_storeNotices = new TStoreNotices(*this, this);
    m_visits = new TVisitRecorder(*this, *this, cmbAddr, m_storeNotices);
    m_subsystems.append(new TFavouritesCommands(*this, this));
    m_subsystems.append(new TUtilityCommands(*this, this));
    m_subsystems.append(new TUpdateCommands(*this, QByteArray(), this));
    m_subsystems.append(new TCaptureCommands(*this, this));
    FormCreate();
    setUpPageCommands();
    setUpKeys();
}

TFormMain::~TFormMain()
{
    // The store's check ends (and can tell nothing) before the store goes.
    delete m_storeNotices;
    m_storeNotices = nullptr;
    delete m_visits;
    m_visits = nullptr;
    delete TabManager;
    TabManager = nullptr;
    // Every page (tabs, dialogs) goes before the profile it belongs to.
    const QList<QWidget *> children = findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    qDeleteAll(children);
    PclParent = nullptr;
    delete m_profile;
    delete Dm;
}

QSize TFormMain::sizeRule(const QSize &size)
{
    if (size.width() < 800)
        return QSize(800, 640);
    return size;
}

QString TFormMain::addressBarAddress() const
{
    return AddressRules::addressBarAddress(cmbAddr->currentText());
}

// The one way an address opens in a new tab: the pending address, a new tab,
// and the new tab's browser (which nobody here needs).
void TFormMain::openInNewTab(const QString &address)
{
    if (!TabManager)
        return;
    TabManager->PendingUrl = address;
    TabManager->AddTab();
    TabManager->GetNewTabDispatch();
}

// The window draws its background anew at its size; the dialogs it lends
// the picture to share one copy of its pixels, made when the first asks.
QImage TFormMain::backgroundPicture() const
{
    if (m_lentBackground.isNull())
        m_lentBackground = img_c->picture();
    return m_lentBackground;
}

// The new background shows at once, before any work that follows.
void TFormMain::setBackgroundPicture(const PanelPicture &picture)
{
    m_lentBackground = QImage();
    img_c->setPicture(picture);
    if (img_c->isVisible())
        img_c->repaint();
}

void TFormMain::showFirstTab()
{
    if (PclParent && TabSheet1)
        PclParent->setCurrentWidget(TabSheet1);
}

void TFormMain::showStatus(const QString &text)
{
    // A command's own text is newer than any notice.
    m_notice.clear();
    m_noticeTimer.stop();
    Label1->setText(text);
}

void TFormMain::showNotice(const QString &text)
{
    m_notice = text;
    m_noticeTimer.start();
    Label1->setText(text);
}

QString TFormMain::keptTabsPath(const QString &dataPath)
{
    return ProgramFolders::profileFolder(dataPath) + QStringLiteral("/kept-tabs.json");
}

void TFormMain::keepTabs()
{
    if (m_keeper || m_profile->isOffTheRecord())
        return;
    m_keeper = new TTabKeeper(keptTabsPath(m_dataPath), [this] {
        return TabManager ? TabManager->AddedTabs() : QList<TTabAddress>();
    }, this);
    TabManager->setChangeListener([keeper = QPointer<TTabKeeper>(m_keeper)] {
        if (keeper)
            keeper->tabsChanged();
    });
    const int count = int(m_keeper->lastRun().size());
    if (count > 0) {
        qInfo("the last run did not end normally: offering its %d tabs back", count);
        m_restoreBar->offer(count);
        layoutChrome();
    }
    // Tabs opened before now are kept too.
    m_keeper->tabsChanged();
}

// "恢复": the last run's tabs open after the open ones, in their order, each
// with its old caption until its page tells its title.
void TFormMain::btnRestoreClick()
{
    if (!m_keeper || !TabManager)
        return;
    const QList<TTabAddress> tabs = m_keeper->lastRun();
    for (const TTabAddress &tab : tabs) {
        if (WebBrowser *browser = TabManager->AddTabFor(tab.address))
            TabManager->SetTabCaption(tab.caption, browser->Tag());
    }
    m_keeper->offerAnswered();
    m_restoreBar->hide();
    layoutChrome();
}

// "不用了": the last run's tabs are dropped.
void TFormMain::btnDeclineClick()
{
    if (m_keeper)
        m_keeper->offerAnswered();
    m_restoreBar->hide();
    layoutChrome();
}

void TFormMain::programEnding()
{
    if (m_keeper)
        m_keeper->programEnding();
}

void TFormMain::openAddresses(const QStringList &addresses)
{
    if (!TabManager)
        return;
    for (const QString &address : addresses)
        TabManager->AddTabFor(address);
}

void TFormMain::bringToFront()
{
    // Out of the task bar into the state it had (maximised, most often).
    if (windowState() & Qt::WindowMinimized)
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

// A page's load changes its status many times a second; the window shows
// the latest at once in the status bar's controls, and paints them at most
// every ChromePaintIntervalMs: each frame composes the whole window.
void TFormMain::frameStatusChanged(TFrameWebBrowser *frame)
{
    if (frame && frame == currentFrame()) {
        m_chromePacer->hold();
        showCurrentFrameStatus();
    }
}

TFrameWebBrowser *TFormMain::currentFrame() const
{
    return TabManager ? TabManager->currentTab().frame : nullptr;
}

void TFormMain::showCurrentFrameStatus()
{
    const TFrameWebBrowser *frame = currentFrame();
    if (!frame)
        return;
    updateEscapeKey();
    Label1->setText(m_notice.isEmpty() ? frame->statusText() : m_notice);
    const int maximum = frame->progressMaximum();
    if (maximum == 0) {
        suiProgressBar1->setVisible(false);
        return;
    }
    suiProgressBar1->setMaximum(maximum);
    suiProgressBar1->setValue(frame->progress());
    suiProgressBar1->setVisible(true);
}

QObject *TFormMain::control(const QString &objectName) const
{
    if (objectName.isEmpty())
        return nullptr;
    // Only the window's own menus and chrome: its dialogs have items of the
    // same generic names.
    if (QAction *action = m_menu ? m_menu->item(objectName) : nullptr)
        return action;
    return img_c->findChild<SkinButton *>(objectName);
}

QObject *TFormMain::commandSource(TCommand command) const
{
    return control(commandObjectName(command));
}

bool TFormMain::serveCommand(TCommand command, QObject *receiver, std::function<void()> handler)
{
    return serve(commandObjectName(command), receiver, std::move(handler));
}

bool TFormMain::serve(const QString &objectName, QObject *receiver, std::function<void()> handler)
{
    // A menu made later, when it is first opened, binds its items to the
    // handler then: what counts is that the window's design has the item.
    if (objectName.isEmpty() || !m_menu
        || (!m_menu->designs(objectName) && !img_c->findChild<SkinButton *>(objectName))) {
        qWarning("the main window has no menu item or button \"%s\"", qPrintable(objectName));
        return false;
    }
    Served &served = m_served[objectName];
    ++served.times;
    if (served.times > 1) {
        qWarning("the command \"%s\" is served already", qPrintable(objectName));
        return false;
    }
    served.receiver = receiver;
    served.handler = std::move(handler);
    return true;
}

int TFormMain::servedTimes(const QString &objectName) const
{
    return m_served.value(objectName).times;
}

bool TFormMain::isIdleCommand(const QString &objectName) const
{
    return m_idle.contains(objectName);
}

QList<QObject *> TFormMain::commandControls() const
{
    QList<QObject *> controls;
    for (QMenu *menu : m_menu->menus()) {
        for (QAction *action : menu->findChildren<QAction *>()) {
            if (!action->isSeparator() && !action->menu() && !action->objectName().isEmpty())
                controls.append(action);
        }
    }
    for (SkinButton *button : img_c->findChildren<SkinButton *>())
        controls.append(button);
    return controls;
}

// Every menu item and button goes to runCommand; what it does is looked up
// when it is used, so a command may be served before or after its menu is made.
void TFormMain::bindCommands()
{
    for (QObject *control : commandControls()) {
        if (control->property("lzBound").toBool())
            continue;
        control->setProperty("lzBound", true);
        const QString name = control->objectName();
        if (auto *action = qobject_cast<QAction *>(control))
            connect(action, &QAction::triggered, this, [this, name] { runCommand(name); });
        else if (auto *button = qobject_cast<QAbstractButton *>(control))
            connect(button, &QAbstractButton::clicked, this, [this, name] { runCommand(name); });
    }
}

void TFormMain::runCommand(const QString &objectName)
{
    const auto served = m_served.constFind(objectName);
    if (served == m_served.constEnd() || !served->handler || !served->receiver)
        return;
    // The handler may close the window; it runs on a copy.
    const std::function<void()> handler = served->handler;
    handler();
}

// Rebuilds the address bar's list from the store, frequently used pages first;
// the address bar's text becomes empty. Failures reach the caller.
void TFormMain::P_Cdzl()
{
    // The list reads the records' ids a page at a time as it is opened or
    // scrolled, and a record when it is shown, so that a long history does
    // not hold up the window.
    auto *list = qobject_cast<TAddressListModel *>(cmbAddr->model());
    if (!list) {
        list = new TAddressListModel(Dm, cmbAddr);
        list->fetchWhileShown(cmbAddr->view());
        cmbAddr->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        cmbAddr->setModel(list);
        if (auto *view = qobject_cast<QListView *>(cmbAddr->view()))
            view->setUniformItemSizes(true);
    }
    cmbAddr->clear();
    cmbAddr->clearEditText();
    list->rebuild();
    cmbAddr->clearEditText();
}

// Records the page of the clicked tab, once per tab caption.
void TFormMain::P_TimeAddUrl()
{
    m_visits->recordCurrentTab();
}

bool TFormMain::currentVisit(QString *caption, QString *address) const
{
    const TTab tab = TabManager ? TabManager->currentTab() : TTab();
    if (!TDownloadIEInterface::takesPageCommands(tab) || !tab.browser())
        return false;
    *caption = PclParent->tabText(PclParent->indexOf(tab.sheet));
    *address = tab.browser()->LocationURL();
    return true;
}

void TFormMain::leaveItem(const QString &item)
{
    TabManager->PendingUrl = item;
}

void TFormMain::buildChrome()
{
    // The background is set when the window first shows: the stored choice
    // usually replaces the designed picture, which is then never drawn.
    img_c = new PicturePanel(this);

    img_t = new QWidget(img_c);
    suiImagePanel7 = new QWidget(img_t);
    WindowHelpers::enableDragMove(suiImagePanel7, this,
                                  [this] { return !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)); });

    auto glyphButton = [](QWidget *parent, const QString &glyph, const QString &hint, QSize size) {
        auto *b = new SkinButton(parent);
        b->setGlyph(Pictures::glyph(glyph, size));
        b->setToolTip(hint);
        return b;
    };

    SpeedButton1 = glyphButton(suiImagePanel7, QStringLiteral("menu"), QString(), QSize(12, 12));
    SpeedButton1->setText(QStringLiteral("菜单"));
    SpeedButton1->setGlyphOnRight(true);
    bbtnBack = glyphButton(suiImagePanel7, QStringLiteral("back"), QStringLiteral("后退"), QSize(20, 20));
    bbtnUp = glyphButton(suiImagePanel7, QStringLiteral("forward"), QStringLiteral("前进"), QSize(20, 20));
    bbtnStop = glyphButton(suiImagePanel7, QStringLiteral("stop"), QStringLiteral("停止"), QSize(20, 20));
    bbtnRefresh = glyphButton(suiImagePanel7, QStringLiteral("refresh"), QStringLiteral("刷新"), QSize(20, 20));

    cmbAddr = new QComboBox(suiImagePanel7);
    cmbAddr->setObjectName(QStringLiteral("cmbAddr"));
    cmbAddr->setEditable(true);
    cmbAddr->setInsertPolicy(QComboBox::NoInsert);
    cmbAddr->setView(new QListView(cmbAddr));
    cmbAddr->setFont(songFont(16));
    cmbAddr->setStyleSheet(QStringLiteral(
        "QComboBox { color: navy; background: #F2F2F2; border: 1px solid silver; padding-left: 3px; }"
        "QComboBox::drop-down { background: #EFEBDE; width: 18px; border-left: 1px solid silver; }"
        "QComboBox::down-arrow { image: url(:/glyphs/arrow-down.svg); width: 9px; height: 9px; }"
        "QComboBox QAbstractItemView { background: white; color: navy; selection-background-color: #3169C6; }"));
    // Addresses as long as the engine takes, not the edit's default 32,767.
    cmbAddr->lineEdit()->setMaxLength(AddressRules::MaxAddressLength);
    cmbAddr->setEditText(AddressRules::defaultAddressText(m_serviceSite));
    // A screen reader names the box by its edit, where the focus goes.
    cmbAddr->setAccessibleName(QStringLiteral("地址栏"));
    cmbAddr->lineEdit()->setAccessibleName(QStringLiteral("地址栏"));

    bbtnFind = glyphButton(suiImagePanel7, QStringLiteral("go"), QStringLiteral("转到"), QSize(20, 20));
    bbtnFind->setFocusPolicy(Qt::TabFocus); // Tab from the address bar; a click leaves the focus where it is
    btnScdq = glyphButton(suiImagePanel7, QStringLiteral("star"), QStringLiteral("收藏当前页"), QSize(20, 20));
    btnZtt = glyphButton(suiImagePanel7, QStringLiteral("camera"), QStringLiteral("抓图"), QSize(17, 17));
    btnqc = glyphButton(suiImagePanel7, QStringLiteral("clear"), QStringLiteral("清除地址栏记录"), QSize(17, 17));
    suiImageButton10 = glyphButton(suiImagePanel7, QStringLiteral("network"), QStringLiteral("网络诊断"), QSize(17, 17));
    suiImageButton4 = glyphButton(suiImagePanel7, QStringLiteral("zoom"), QStringLiteral("网页缩放"), QSize(17, 17));
    SpeedButton2 = glyphButton(suiImagePanel7, QStringLiteral("palette"), QStringLiteral("个性设置"), QSize(17, 17));
    btnzxh = glyphButton(suiImagePanel7, QStringLiteral("minimise"), QStringLiteral("最小化"), QSize(16, 16));
    btnzdd = glyphButton(suiImagePanel7, QStringLiteral("maximise"), QStringLiteral("最大化"), QSize(16, 16));
    btnzdh = glyphButton(suiImagePanel7, QStringLiteral("restore"), QStringLiteral("最大化"), QSize(16, 16));
    suiImageButton13 = glyphButton(suiImagePanel7, QStringLiteral("close"), QStringLiteral("关闭"), QSize(16, 16));
    btnzdh->setAccessibleName(QStringLiteral("还原")); // its hint says what it undoes
    btnzdh->raise();

    PclParent = new TabControl(img_c);
    PclParent->setObjectName(QStringLiteral("PclParent"));
    PclParent->setStyleSheet(QStringLiteral(
        "QTabWidget::pane { border: 1px solid #C0C0C0; background: white; top: -1px; }"
        "QTabWidget::tab-bar { left: 24px; }"
        "QTabWidget { background: white; }"
        "QTabBar { background: white; }"
        "QTabBar::tab { background: white; color: grey; border: 1px solid #C0C0C0; border-bottom: none;"
        "  border-top-left-radius: 6px; border-top-right-radius: 6px; padding: 2px 10px; margin-right: 2px;"
        "  margin-top: 3px; min-height: 18px; }"
        "QTabBar::tab:selected { color: blue; border-top: 3px solid #152C51; margin-top: 0px; }"
        "QTabBar::tab:hover:!selected { color: navy; }"));
    PclParent->setAutoFillBackground(true);
    PclParent->strip()->setToolTip(QStringLiteral("单击右键关闭窗口"));
    PclParent->strip()->setAccessibleName(QStringLiteral("网页标签"));
    PclParent->strip()->setContextMenuPolicy(Qt::CustomContextMenu);

    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    auto *sheetLayout = new QVBoxLayout(TabSheet1);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    FrameWebBrowserDefault = new TFrameWebBrowser(this, TabSheet1);
    FrameWebBrowserDefault->setObjectName(QStringLiteral("FrameWebBrowserDefault"));
    sheetLayout->addWidget(FrameWebBrowserDefault);
    PclParent->addTab(TabSheet1, QStringLiteral("about:blank"));

    suiImageButton5 = glyphButton(img_c, QStringLiteral("import"), QString(), QSize(15, 16));
    suiImageButton5->setAccessibleName(QStringLiteral("电脑收藏夹导入岚舟"));

    m_restoreBar = new TRestoreBar(img_c);
    connect(m_restoreBar, &TRestoreBar::restoreClicked, this, &TFormMain::btnRestoreClick);
    connect(m_restoreBar, &TRestoreBar::declineClicked, this, &TFormMain::btnDeclineClick);
    m_noticeTimer.setSingleShot(true);
    m_noticeTimer.setInterval(NoticeMs);
    connect(&m_noticeTimer, &QTimer::timeout, this, [this] {
        m_notice.clear();
        showCurrentFrameStatus();
    });

    suiImagePanel9 = new QWidget(img_c);
    WindowHelpers::enableDragMove(suiImagePanel9, this);
    Label1 = new QLabel(QStringLiteral("         "), suiImagePanel9);
    Label1->setFont(songFont(12));
    Label1->setAttribute(Qt::WA_TransparentForMouseEvents);
    suiImagePanel1 = new QWidget(suiImagePanel9);
    suiProgressBar1 = new QProgressBar(suiImagePanel1);
    suiProgressBar1->setRange(0, 100);
    suiProgressBar1->setValue(0);
    suiProgressBar1->setTextVisible(false);
    suiProgressBar1->setStyleSheet(QStringLiteral(
        "QProgressBar { border: 1px solid #7F9DB9; background: white; border-radius: 2px; }"
        "QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #8FD18F, stop:1 #2F9A2F); }"));

    suiImageButton1 = new SkinButton(img_c);
    suiImageButton1->setText(QStringLiteral("×"));
    QFont bold = font();
    bold.setBold(true);
    suiImageButton1->setFont(bold);
    suiImageButton1->setTextColor(QColor(0x80, 0, 0));
    suiImageButton1->setToolTip(QStringLiteral("关闭当前页"));

    const std::pair<QWidget *, const char *> names[] = {
        {img_c, "img_c"}, {img_t, "img_t"}, {suiImagePanel7, "suiImagePanel7"},
        {SpeedButton1, "SpeedButton1"}, {bbtnBack, "bbtnBack"}, {bbtnUp, "bbtnUp"},
        {bbtnStop, "bbtnStop"}, {bbtnRefresh, "bbtnRefresh"}, {bbtnFind, "bbtnFind"},
        {btnScdq, "btnScdq"}, {btnZtt, "btnZtt"}, {btnqc, "btnqc"},
        {suiImageButton10, "suiImageButton10"}, {suiImageButton4, "suiImageButton4"},
        {SpeedButton2, "SpeedButton2"}, {btnzxh, "btnzxh"}, {btnzdd, "btnzdd"}, {btnzdh, "btnzdh"},
        {suiImageButton13, "suiImageButton13"}, {suiImageButton5, "suiImageButton5"},
        {suiImagePanel9, "suiImagePanel9"}, {Label1, "Label1"}, {suiImagePanel1, "suiImagePanel1"},
        {suiProgressBar1, "suiProgressBar1"}, {suiImageButton1, "suiImageButton1"},
    };
    for (const auto &[widget, name] : names)
        widget->setObjectName(QLatin1String(name));

    connect(cmbAddr->lineEdit(), &QLineEdit::returnPressed, this, &TFormMain::cmbAddrKeyPress);
    connect(PclParent->strip(), &TabStrip::clickedActive, this, &TFormMain::PclParentClick);
    // ActiveFrameIndex always names the active tab, however it became active.
    // The user's switch shows the new tab's status and captions at once.
    m_chromePacer = new PaintPacer(ChromePaintIntervalMs, this);
    m_chromePacer->addHeldWidget(suiImagePanel9);
    connect(PclParent, &QTabWidget::currentChanged, this, [this] {
        ActiveFrameIndex = TabManager ? TabManager->activeFrameIndex() : -1;
        m_chromePacer->release();
        showCurrentFrameStatus();
    });
    connect(PclParent->strip(), &TabStrip::middleClicked, this, &TFormMain::tabMiddleClicked);
    connect(PclParent, &TabControl::tabClosed, this, &TFormMain::tabClosed, Qt::QueuedConnection);
    connect(PclParent->strip(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_menu->suiPopupMenu1->popup(PclParent->strip()->mapToGlobal(pos)); });
}

// The menu items and buttons that do nothing on purpose, and what the user
// sees of them.
const char *const TFormMain::IdleCommands[5] = {
    // "查看" → "后退" and "向前": the menu closes and the page stays where it
    // is; the toolbar's back and forward buttons go back and forward.
    "N3", "N4",
    // "文件" → "保存": hidden; the user never sees it.
    "N57",
    // "收藏" → "收藏当前页" and the star button of the same hint: the menu
    // closes, nothing is filed and nothing is said.
    "N78", "btnScdq",
};

void TFormMain::connectMenu()
{
    m_menu = new TMainMenu(this);
    const std::pair<const char *, void (TFormMain::*)()> handlers[] = {
        {"SpeedButton1", &TFormMain::SpeedButton1Click}, {"bbtnBack", &TFormMain::bbtnBackClick},
        {"bbtnUp", &TFormMain::bbtnUpClick}, {"bbtnStop", &TFormMain::bbtnStopClick},
        {"bbtnRefresh", &TFormMain::bbtnRefreshClick}, {"bbtnFind", &TFormMain::bbtnFindClick},
        {"btnZtt", &TFormMain::btnZttClick}, {"suiImageButton4", &TFormMain::suiImageButton4Click},
        {"btnzxh", &TFormMain::btnzxhClick}, {"btnzdd", &TFormMain::btnzddClick}, {"btnzdh", &TFormMain::btnzdhClick},
        {"suiImageButton13", &TFormMain::suiImageButton13Click}, {"suiImageButton1", &TFormMain::suiImageButton1Click},
        {"N56", &TFormMain::N56Click}, {"N58", &TFormMain::N58Click},
        {"N59", &TFormMain::N59Click}, {"N60", &TFormMain::N60Click}, {"N62", &TFormMain::N62Click},
        {"N63", &TFormMain::N63Click}, {"N64", &TFormMain::N64Click},
        {"N65", &TFormMain::N65Click}, {"N66", &TFormMain::N66Click}, {"N67", &TFormMain::N67Click},
        {"N69", &TFormMain::N69Click}, {"N70", &TFormMain::N70Click},
        {"N72", &TFormMain::N72Click}, {"N73", &TFormMain::N73Click}, {"N74", &TFormMain::N74Click},
        {"N75", &TFormMain::N75Click}, {"N76", &TFormMain::N76Click},
        {"N5", &TFormMain::N5Click}, {"N6", &TFormMain::N6Click},
        {"Ping1", &TFormMain::Ping1Click},
        {"N55", &TFormMain::N55Click},
        {"C1", &TFormMain::C1Click}, {"N9", &TFormMain::N9Click},
        {"e200", &TFormMain::e200Click}, {"e150", &TFormMain::e150Click}, {"e100", &TFormMain::e100Click},
        {"e50", &TFormMain::e50Click},
    };
    for (const auto &[name, handler] : handlers)
        serve(QLatin1String(name), this, [this, handler = handler] { (this->*handler)(); });
    for (const char *name : IdleCommands)
        m_idle.insert(QLatin1String(name));
    bindCommands();

    for (SkinButton *b : {btnZtt, btnqc}) {
        b->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(b, &QWidget::customContextMenuRequested, this,
                [this](const QPoint &) { m_menu->suiPopupMenu3->popup(QCursor::pos()); });
    }
}

void TFormMain::layoutChrome()
{
    const int w = width();
    const int h = height();
    img_c->setGeometry(rect());
    img_t->setGeometry(0, 0, w, 44);
    suiImagePanel7->setGeometry(0, 0, w, 44);
    place(SpeedButton1, 8, 7, 61, 24);
    place(bbtnBack, 130, 7, 30, 24);
    place(bbtnUp, 165, 7, 30, 24);
    place(bbtnStop, 200, 7, 30, 24);
    place(bbtnRefresh, 235, 7, 30, 24);
    place(cmbAddr, 265, 7, 449 + (w - DesignWidth), 24);
    place(bbtnFind, 714, 7, 24, 24, true, w);
    place(btnScdq, 739, 7, 24, 24, true, w);
    place(btnZtt, 804, 11, 19, 17, true, w);
    place(btnqc, 834, 11, 19, 17, true, w);
    place(suiImageButton10, 864, 11, 19, 17, true, w);
    // The zoom button grows to show its caption; the options button keeps its
    // distance after it.
    const QString zoomCaption = suiImageButton4->text();
    const int zoomGrowth = zoomCaption.isEmpty() ? 0 : suiImageButton4->fontMetrics().horizontalAdvance(zoomCaption) + 4;
    place(suiImageButton4, 896, 11, 17 + zoomGrowth, 17, true, w);
    place(SpeedButton2, 923 + zoomGrowth, 11, 19, 17, true, w);
    place(btnzxh, 1018, 1, 16, 16, true, w);
    place(btnzdd, 1039, 1, 16, 16, true, w);
    place(btnzdh, 1039, 1, 16, 16, true, w);
    place(suiImageButton13, 1061, 1, 16, 16, true, w);

    // The restore bar, while it is shown, lies between the toolbar and the
    // tabs, which move down by its height.
    const int bar = m_restoreBar->isVisibleTo(this) ? TRestoreBar::BarHeight : 0;
    m_restoreBar->setGeometry(0, 44, w, bar);
    PclParent->setGeometry(0, 44 + bar, w, h - 44 - 25 - bar);
    place(suiImageButton5, 5, 54 + bar, 15, 16);
    suiImageButton5->raise();
    place(suiImageButton1, 1186, 50 + bar, 14, 18, true, w);

    suiImagePanel9->setGeometry(0, h - 25, w, 25);
    Label1->setGeometry(14, 4, qMax(0, w - 14 - 130 - 8), 17);
    suiImagePanel1->setGeometry(w - 130, 0, 130, 25);
    suiProgressBar1->setGeometry(15, 5, 100, 12);
}

// Start-up, part 1: the tab manager and the first tab's start page.
void TFormMain::FormCreate()
{
    TabManager = new TDownloadIEInterface(this);
    TabManager->SetPageControl(PclParent);
    TabManager->setCaptionPacer(m_chromePacer);
    FrameWebBrowserDefault->WebAction->Navigate(startPageAddress(m_serviceSite));
    // The window's first paints and the engine's start leave large freed
    // blocks in the heap; they go back once the first page is in.
    connect(FrameWebBrowserDefault->WebAction, &WebBrowser::DocumentComplete, this,
            [] { HeapRelief::trimSoon(500); }, Qt::SingleShotConnection);
}

// Start-up, part 2: the store check, the address list, the background, the
// list's item height and the default text.
void TFormMain::FormShow()
{
    if (!QFileInfo::exists(m_dataPath + QLatin1String(TDm::StoreFileName))) {
        setBackgroundPicture(Pictures::backgroundDrawing(Pictures::Designed));
        // No owner: the box stands in the middle of the screen, not on a
        // window that is still taking its place.
        MessageBox::show(nullptr, QStringLiteral("软件已被破坏，请重新下载！"), QStringLiteral("提示"),
                         QMessageBox::Question, QMessageBox::Ok);
        m_storeNotices->storeMissingTold();
        return;
    }
    // A store that cannot be used, or a step that cannot read it, is told
    // once; the window starts with what works.
    if (m_storeNotices->openStore()) {
        // The file's check reads all of it, on a thread of its own: it waits
        // for the first page (five seconds at the most), so that a long
        // history does not take the processor from the start.
        const auto checkStore = [this] { m_storeNotices->checkStoreFile(); };
        connect(FrameWebBrowserDefault->WebAction, &WebBrowser::DocumentComplete, this, checkStore,
                Qt::SingleShotConnection);
        QTimer::singleShot(StoreCheckAtLatestMs, this, checkStore);
        QStringList errors;
        try {
            P_Cdzl();
        } catch (const std::exception &e) {
            errors << QStringLiteral("地址栏列表：") + QString::fromUtf8(e.what());
        }
        for (TSubsystem *subsystem : std::as_const(m_subsystems))
            subsystem->windowShown(errors);
        m_storeNotices->tellStartupErrors(errors);
    }
    if (!img_c->hasPicture())
        setBackgroundPicture(Pictures::backgroundDrawing(Pictures::Designed));
    cmbAddr->view()->setStyleSheet(QStringLiteral("QListView::item { height: 25px; }"));
    cmbAddr->setEditText(AddressRules::defaultAddressText(m_serviceSite));
}

void TFormMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFormMain::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QSize wanted = sizeRule(size());
    if (wanted != size() && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        resize(wanted);
        return;
    }
    applyMaximumHeight();
    layoutChrome();
}

void TFormMain::applyMaximumHeight()
{
    if (windowState() & Qt::WindowFullScreen)
        setMaximumHeight(QWIDGETSIZE_MAX);
    else if (QScreen *s = screen())
        setMaximumHeight(s->availableGeometry().height());
}

// Full screen lifts the height rule before the window grows; a minimise takes
// the modeless dialogs down with the window, and the restore brings them back.
void TFormMain::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    applyMaximumHeight();
    if (!(windowState() & Qt::WindowFullScreen))
        m_keyFullScreen = false;
    updateEscapeKey();
    if (windowState() & Qt::WindowMinimized) {
        const QList<QDialog *> dialogs = findChildren<QDialog *>(QString(), Qt::FindDirectChildrenOnly);
        for (QDialog *dialog : dialogs) {
            if (dialog->isVisible() && !dialog->isModal()) {
                m_hiddenByMinimise.append(dialog);
                dialog->hide();
            }
        }
    } else if (!m_hiddenByMinimise.isEmpty()) {
        const QList<QPointer<QWidget>> hidden = std::exchange(m_hiddenByMinimise, {});
        for (const QPointer<QWidget> &dialog : hidden) {
            if (dialog)
                dialog->show();
        }
    }
}

// A close request from the window system runs the exit routine; only a
// declined prompt keeps the window open.
void TFormMain::closeEvent(QCloseEvent *event)
{
    if (m_ending) {
        event->accept();
        return;
    }
    if (mayExit()) {
        m_ending = true;
        programEnding();
        event->accept();
        emit programEnded();
    } else {
        event->ignore();
    }
}

void TFormMain::SpeedButton1Click()
{
    m_menu->popMenuFile->popup(QCursor::pos());
}

void TFormMain::btnzxhClick()
{
    showMinimized();
}

void TFormMain::btnzddClick()
{
    if (isMaximized())
        return;
    btnzdh->setVisible(true);
    btnzdd->setVisible(false);
    showMaximized();
}

void TFormMain::btnzdhClick()
{
    if (!isMaximized())
        return;
    showNormal();
    btnzdh->setVisible(false);
    btnzdd->setVisible(true);
}

void TFormMain::suiImageButton13Click()
{
    N55Click();
}

void TFormMain::C1Click()
{
    ActiveFrameIndex = TabManager->activeFrameIndex();
    TabManager->CloseCurrentTab();
}

void TFormMain::suiImageButton1Click()
{
    C1Click();
}

void TFormMain::N9Click()
{
    TabManager->CloseAllTabs();
}

void TFormMain::N59Click()
{
    N9Click();
}

void TFormMain::N60Click()
{
    N9Click();
}

void TFormMain::PclParentClick()
{
    P_TimeAddUrl();
}

// Go: the address-bar address always opens in a new tab.
void TFormMain::bbtnFindClick()
{
    openInNewTab(addressBarAddress());
}

void TFormMain::cmbAddrKeyPress()
{
    bbtnFindClick();
}

void TFormMain::N56Click()
{
    bbtnFindClick();
}

WebBrowser *TFormMain::activeAddedBrowser()
{
    ActiveFrameIndex = TabManager->activeFrameIndex();
    return TabManager->pageCommandBrowser();
}

// Back, forward, stop and refresh act on the active tab, the first one included.
WebBrowser *TFormMain::activeBrowser()
{
    ActiveFrameIndex = TabManager->activeFrameIndex();
    return TabManager->currentTab().browser();
}

void TFormMain::bbtnBackClick()
{
    if (WebBrowser *b = activeBrowser())
        b->GoBack();
}

void TFormMain::bbtnUpClick()
{
    if (WebBrowser *b = activeBrowser())
        b->GoForward();
}

void TFormMain::bbtnStopClick()
{
    if (WebBrowser *b = activeBrowser())
        b->ExecWB(WebBrowser::CmdStop, WebBrowser::PromptUser);
}

void TFormMain::bbtnRefreshClick()
{
    if (WebBrowser *b = activeBrowser())
        b->ExecWB(WebBrowser::CmdRefresh, WebBrowser::PromptUser);
}

void TFormMain::N5Click()
{
    bbtnStopClick();
}

void TFormMain::N6Click()
{
    bbtnRefreshClick();
}

// "退出" and the close button.
void TFormMain::N55Click()
{
    if (!mayExit())
        return;
    programEnding();
    delete TabManager;
    TabManager = nullptr;
    m_ending = true;
    close();
    emit programEnded();
}

bool TFormMain::mayExit()
{
    for (TSubsystem *subsystem : std::as_const(m_subsystems)) {
        if (!subsystem->mayExit())
            return false;
    }
    return true;
}
