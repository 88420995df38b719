#pragma once

// The eight tax drop-downs that the company's default taxes and a product's taxes share,
// filled from the tax tables: each shows one field of its table's rows and carries another.

#include "widgets/form_kit.h"

#include <QString>
#include <optional>

class QComboBox;
struct Impostos;

namespace CombosImpostos {

struct Combos
{
    QComboBox *cfopEstadual = nullptr;
    QComboBox *cfopInterestadual = nullptr;
    QComboBox *csosn = nullptr;
    QComboBox *cstIcms = nullptr;
    QComboBox *origemIcms = nullptr;
    QComboBox *ipi = nullptr;
    QComboBox *pis = nullptr;
    QComboBox *cofins = nullptr;
};

// The value each drop-down is to show; none selects nothing.
struct Valores
{
    std::optional<QString> cfopEstadual;
    std::optional<QString> cfopInterestadual;
    std::optional<int> csosn;
    std::optional<int> cstIcms;
    std::optional<int> origemIcms;
    std::optional<int> ipi;
    std::optional<int> pis;
    std::optional<int> cofins;
};

// Fills every drop-down from its table and selects its value, without emitting the
// drop-downs' signals.
void preencher(const Combos &combos, const Impostos &impostos, const Valores &valores, FormKit::FillOptions options = {});

} // namespace CombosImpostos
