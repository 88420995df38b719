/*
 * Arranges widgets in centred rows that wrap at the available width. One routine, arrumar, does
 * the row breaking both for measuring (heightForWidth) and for placing (setGeometry), so the
 * height reported to the parent fits the rows that are then laid out. Items that report isEmpty,
 * such as hidden widgets, take no room and no gap.
 */
#include "widgets/linhas_centradas.h"

#include <QWidget>
#include <algorithm>

LinhasCentradas::LinhasCentradas(QWidget *parent, int espacoH, int espacoV)
    : QLayout(parent), _espacoH(espacoH), _espacoV(espacoV)
{
    setContentsMargins(0, 0, 0, 0);
}

LinhasCentradas::~LinhasCentradas()
{
    // takeAt hands each item over and shortens the list, so index 0 runs through them all and the
    // null at the end stops the loop.
    while (auto *item = takeAt(0))
        delete item;
}

void LinhasCentradas::addItem(QLayoutItem *item) { _itens.append(item); }
int LinhasCentradas::count() const { return int(_itens.size()); }
// value() gives null for an index out of range, which is how callers walking a QLayout find its
// end.
QLayoutItem *LinhasCentradas::itemAt(int index) const { return _itens.value(index); }

QLayoutItem *LinhasCentradas::takeAt(int index)
{
    if (index < 0 || index >= _itens.size())
        return nullptr;
    return _itens.takeAt(index);
}

Qt::Orientations LinhasCentradas::expandingDirections() const { return {}; }
bool LinhasCentradas::hasHeightForWidth() const { return true; }

// The zero height does no harm: rows break by width alone.
int LinhasCentradas::heightForWidth(int width) const { return arrumar(QRect(0, 0, width, 0), false); }

QSize LinhasCentradas::minimumSize() const
{
    // As narrow as its widest widget: the others go to rows of their own.
    QSize s;
    for (auto *item : _itens)
        if (!item->isEmpty())
            s = s.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return s + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize LinhasCentradas::sizeHint() const
{
    // One row when there is room for it.
    int largura = 0;
    int altura = 0;
    int visiveis = 0;
    for (auto *item : _itens) {
        if (item->isEmpty())
            continue;
        largura += item->sizeHint().width();
        altura = std::max(altura, item->sizeHint().height());
        ++visiveis;
    }
    // One gap fewer than the items; the max keeps an empty layout from getting a negative width.
    largura += std::max(0, visiveis - 1) * _espacoH;
    const QMargins m = contentsMargins();
    return QSize(largura + m.left() + m.right(), altura + m.top() + m.bottom());
}

void LinhasCentradas::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrumar(rect, true);
}

int LinhasCentradas::arrumar(const QRect &rect, bool aplicar) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int y = area.y();
    qsizetype i = 0;
    while (i < _itens.size()) {
        // The items of this row: as many as fit, at least one.
        QList<QLayoutItem *> linha;
        int largura = 0;
        int altura = 0;
        for (; i < _itens.size(); ++i) {
            auto *item = _itens.at(i);
            if (item->isEmpty())
                continue;
            const QSize s = item->sizeHint();
            // With a gap of 16 and an area 250 wide, three items of 100 give 100, 216 and 332: the
            // third starts a new row.
            const int comEspaco = linha.isEmpty() ? s.width() : largura + _espacoH + s.width();
            if (!linha.isEmpty() && comEspaco > area.width())
                break;
            linha.append(item);
            largura = comEspaco;
            altura = std::max(altura, s.height());
        }
        // Reached only when every item is empty; the height is then just the margins.
        if (linha.isEmpty())
            break;
        if (aplicar) {
            // A row of 216 in an area of 300 starts 42 in; the max keeps an overwide item at the
            // left edge.
            int x = area.x() + std::max(0, (area.width() - largura) / 2);
            for (auto *item : linha) {
                // Only an item alone in its row can be wider than the area; it is narrowed to fit.
                const int w = std::min(item->sizeHint().width(), area.width());
                item->setGeometry(QRect(x, y, w, altura));
                x += w + _espacoH;
            }
        }
        y += altura + _espacoV;
    }
    const int usado = y - area.y();
    // Each row added a gap below itself, so the last one comes off: two rows of 30 with a gap of 4
    // reach 68 and give 64.
    return std::max(0, usado - _espacoV) + contentsMargins().top() + contentsMargins().bottom();
}
