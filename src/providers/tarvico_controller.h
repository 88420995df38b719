#pragma once

#include <QObject>

// The ERP environment's observable state. It holds nothing yet: the ERP body observes it
// so that a later shared ERP value can rebuild the shell.
class TarvicoController : public QObject
{
    Q_OBJECT
public:
    static TarvicoController &instance();

Q_SIGNALS:
    void changed();

private:
    TarvicoController() = default;
};
