#include "test_support.h"

#include <QComboBox>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// One notch of the wheel, downwards, over the middle of the widget.
bool rodaSobre(QWidget *widget)
{
    const QPointF centro = QRectF(widget->rect()).center();
    QWheelEvent wheel(centro, widget->mapToGlobal(centro), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
    return wheel.isAccepted();
}

} // namespace

class WheelGuardTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void wheelOverFieldsChangesNothing()
    {
        QScrollArea area;
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        auto *combo = new QComboBox;
        combo->addItems({QStringLiteral("0 - Nacional"), QStringLiteral("1 - Estrangeira")});
        auto *spin = new QSpinBox;
        spin->setValue(5);
        layout->addWidget(combo);
        layout->addWidget(spin);
        layout->addSpacing(2000);
        area.setWidget(page);
        area.resize(300, 200);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));

        // The wheel alone never gives these fields the focus.
        QCOMPARE(combo->focusPolicy(), Qt::StrongFocus);
        QCOMPARE(spin->focusPolicy(), Qt::StrongFocus);

        // Also while a field holds the focus (the first field of a form gets it when the form
        // opens): the value stays and the event is left for the page.
        combo->setFocus();
        QTRY_VERIFY(combo->hasFocus());
        QVERIFY(!rodaSobre(combo));
        QCOMPARE(combo->currentIndex(), 0);
        QVERIFY(!rodaSobre(spin));
        QCOMPARE(spin->value(), 5);

        // The keyboard still changes them.
        QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(combo->currentIndex(), 1);
    }
};

TARVICO_TEST_MAIN(WheelGuardTest)
#include "wheel_guard_test.moc"
