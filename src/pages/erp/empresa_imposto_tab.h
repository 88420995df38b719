#pragma once

#include "models/imposto.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>
#include <optional>

class QComboBox;
class QLineEdit;

// The default taxes tab: the organisation's default tax codes and rates. Once saved, the
// defaults the web API keeps are read back into the organisation held by AppController.
class ConfigImpostoTab : public QWidget
{
    Q_OBJECT
public:
    explicit ConfigImpostoTab(QWidget *parent = nullptr);

    QCoro::Task<> carregarImpostos();

private:
    void copiarPadroesImposto();
    void mostrarEntradasImposto();
    QCoro::Task<> salvarImpostos();

    Impostos _impostos;

    // The ten choices, none when nothing is chosen.
    std::optional<QString> _cstCbs, _cbsClass, _cfopEst, _cfopInter;
    std::optional<int> _csosn, _cstIcms, _origemIcms, _sitIpi, _sitPis, _sitCofins;
    QComboBox *_cstCbsBox = nullptr, *_cbsClassBox = nullptr, *_cfopEstBox = nullptr, *_cfopInterBox = nullptr,
              *_csosnBox = nullptr, *_cstIcmsBox = nullptr, *_origemIcmsBox = nullptr, *_sitIpiBox = nullptr,
              *_sitPisBox = nullptr, *_sitCofinsBox = nullptr;

    // The eight rates.
    QLineEdit *_aliqCbs = nullptr, *_aliqIbsEst = nullptr, *_aliqIbsMun = nullptr, *_aliqIcms = nullptr, *_iva = nullptr,
              *_aliqIpi = nullptr, *_aliqPis = nullptr, *_aliqCofins = nullptr;
};
