#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

// The dashboard, first page of the ERP: the greeting, the document counts and the sales of
// the last days, from one request; and the organisation's banner (once per run) and
// notification text.
class HomePage : public QWidget
{
    Q_OBJECT
public:
    explicit HomePage(QWidget *parent = nullptr);

    // The page's state, made anew each time the page is shown.
    struct State
    {
        int numNfce = 0;
        int numNfe = 0;
        int numNfse = 0;
        QList<QPair<QString, double>> vendas; // label → value, in the order of first appearance
        bool loading = true;
    };
    const State &state() const { return _state; }

    QCoro::Task<> fetchDadosDashboard();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _buildBanner();
    QCoro::Task<> _buildNotification();
    QWidget *_buildUserInfo();
    QWidget *_buildResumoBox();
    QWidget *_buildCardResumo(const QString &titulo, int valor, const QColor &cor, const QString &nome);
    QWidget *_buildGraficoVendas();
    void rebuild();

    State _state;
    bool _started = false;
    QVBoxLayout *_column;
    QPointer<QWidget> _body; // what follows the greeting: the spinner, or the figures
};
