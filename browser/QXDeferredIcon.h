#pragma once
// An icon made the first time it is drawn or measured: the pictures of a
// toolbar that may never be shown cost nothing until it is.
#include <QIcon>
#include <QIconEngine>

#include <functional>

class QXDeferredIcon : public QIconEngine {
public:
    static QIcon Make(std::function<QIcon()> make);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QString iconName() override;
    // Not asked of the maker: what it makes is a picture.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("QXDeferredIcon"); }
    QIconEngine* clone() const override;

private:
    explicit QXDeferredIcon(std::function<QIcon()> make) : m_make(std::move(make)) {}
    const QIcon& Icon();

    std::function<QIcon()> m_make;
    QIcon m_icon;
    bool m_made = false;
};
