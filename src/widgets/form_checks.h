#pragma once

// The ordered checks of a save (widgets/form_kit.h has the fields they check).

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace FormKit {

// The checks of a save, in the order they are told: the first one that fails stops the
// rest and gives its text. A later check runs only when every earlier one passed, so it
// may rely on them (or tidy the input as a save would).
//
//     return FormKit::Checks()
//         .require([&] { return !nome.isEmpty(); }, QStringLiteral("Informe o nome"))
//         .add([&] { return checarTaxas(); })
//         .firstFailure();
class Checks
{
public:
    using Check = std::function<std::optional<QString>()>;

    // Fails with `failureText` when `holds` returns false.
    Checks &require(std::function<bool()> holds, QString failureText);
    // A check that finds its own failure text, or none when it passes.
    Checks &add(Check check);

    std::optional<QString> firstFailure() const;

private:
    QList<Check> _checks;
};

} // namespace FormKit
