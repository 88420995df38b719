#pragma once

#include <QLayout>
#include <QList>

// Lays its widgets out side by side, each row centred, and wraps to a new row where the width
// runs out, so that a narrow window shows every widget whole.
class LinhasCentradas : public QLayout
{
public:
    explicit LinhasCentradas(QWidget *parent = nullptr, int espacoH = 16, int espacoV = 4);
    ~LinhasCentradas() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Places the items in `rect` (or only measures it) and gives the height used.
    int arrumar(const QRect &rect, bool aplicar) const;

    QList<QLayoutItem *> _itens;
    int _espacoH;
    int _espacoV;
};
