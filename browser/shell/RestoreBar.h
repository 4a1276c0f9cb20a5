#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// The bar above the pages that offers back the tabs the last run left open
// when it did not end normally.
class TRestoreBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int BarHeight = 30;

    explicit TRestoreBar(QWidget *parent = nullptr);

    // Shows the offer of count tabs.
    void offer(int count);
    QString text() const;

    QPushButton *btnRestore = nullptr;
    QPushButton *btnDecline = nullptr;

signals:
    // "恢复": the tabs open again.
    void restoreClicked();
    // "不用了": they are dropped.
    void declineClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layOut();

    QLabel *m_label = nullptr;
};
