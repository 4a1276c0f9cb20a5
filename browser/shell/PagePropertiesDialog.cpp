/*
 * Shows one page's facts as selectable labels in a form, in a dialog that can be reused. The
 * constructor names each value label after its field key. setProperties formats the page's values
 * and writes them into the labels found by those names, and fieldText reads them back the same
 * way. OK only hides the dialog, so it can be filled and shown again.
 */
#include "browser/shell/PagePropertiesDialog.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

PagePropertiesDialog::PagePropertiesDialog(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("frmProperties"));
    setWindowTitle(QStringLiteral("属性"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::hide);
    layout->addWidget(buttons);

    const QList<QPair<QString, QString>> fields = {
        {QStringLiteral("title"), QStringLiteral("标题：")},
        {QStringLiteral("address"), QStringLiteral("地址：")},
        {QStringLiteral("protocol"), QStringLiteral("协议：")},
        {QStringLiteral("type"), QStringLiteral("类型：")},
        {QStringLiteral("encoding"), QStringLiteral("编码：")},
        {QStringLiteral("size"), QStringLiteral("大小：")},
        {QStringLiteral("modified"), QStringLiteral("修改日期：")},
    };
    // Each label's object name is its field key, which is the only link setProperties and
    // fieldText use to reach it.
    for (const auto &f : fields) {
        auto *value = new QLabel(this);
        value->setObjectName(f.first);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setWordWrap(true);
        value->setMinimumWidth(320);
        form->addRow(f.second, value);
    }
}

void PagePropertiesDialog::setProperties(const WebPageProperties &p)
{
    const QString unknown = QStringLiteral("不可用");
    // An empty value, including an empty result from the formatting helpers, is shown as 不可用; a
    // name with no label is skipped.
    auto set = [this, &unknown](const QString &name, const QString &text) {
        if (QLabel *l = findChild<QLabel *>(name))
            l->setText(text.isEmpty() ? unknown : text);
    };
    set(QStringLiteral("title"), p.title);
    set(QStringLiteral("address"), p.address);
    set(QStringLiteral("protocol"), protocolText(p.protocol));
    set(QStringLiteral("type"), p.type);
    set(QStringLiteral("encoding"), p.encoding);
    set(QStringLiteral("size"), sizeText(p.size));
    set(QStringLiteral("modified"), dateText(p.lastModified));
}

QString PagePropertiesDialog::fieldText(const QString &name) const
{
    const QLabel *l = findChild<QLabel *>(name);
    return l ? l->text() : QString();
}

QString PagePropertiesDialog::protocolText(const QString &scheme)
{
    const QString s = scheme.toLower();
    if (s == QLatin1String("http"))
        return QStringLiteral("超文本传输协议 (HTTP)");
    if (s == QLatin1String("https"))
        return QStringLiteral("安全超文本传输协议 (HTTPS)");
    if (s == QLatin1String("file"))
        return QStringLiteral("文件 (file)");
    // Other schemes are shown upper-cased, so "ftp" gives "FTP"; an empty scheme gives an empty
    // text.
    return s.toUpper();
}

QString PagePropertiesDialog::sizeText(qint64 bytes)
{
    // A negative size means unknown and yields an empty text, which setProperties shows as 不可用.
    if (bytes < 0)
        return QString();
    // Digits are grouped by the Chinese locale: 1234567 gives "1,234,567 字节".
    return QStringLiteral("%1 字节").arg(QLocale(QLocale::Chinese, QLocale::China).toString(bytes));
}

QString PagePropertiesDialog::dateText(const QString &pageDate)
{
    const QString text = pageDate.trimmed();
    // The formats are tried in order and the first that parses wins. The result drops the seconds,
    // and text that matches none of the formats is returned trimmed but otherwise unchanged.
    for (const char *format : {"MM/dd/yyyy HH:mm:ss", "MM/dd/yyyy HH:mm", "M/d/yyyy H:mm:ss"}) {
        const QDateTime when = QDateTime::fromString(text, QLatin1String(format));
        if (when.isValid())
            return when.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    }
    return text;
}
