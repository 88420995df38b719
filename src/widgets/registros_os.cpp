/*
 * Builds what the service order registers have in common: a Kind with its shared behaviour
 * switched on, delete requests, and conversions between a record's optional values and texts or
 * JSON.
 */
#include "widgets/registros_os.h"

#include "providers/app_controller.h"

namespace RegistrosOs {

Register::Kind base(QString nome, QString titulo)
{
    Register::Kind k;
    k.nome = std::move(nome);
    k.titulo = std::move(titulo);
    k.falhaListaFecha = true;
    k.esperaAdicionar = true;
    k.excluirDepois = true;
    k.aposFalhaRecarrega = true;
    k.falhaAdicionarMantem = true;
    k.fecharAcima = true;
    return k;
}

QString data(const std::optional<QDateTime> &quando)
{
    return quando ? quando->toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("Data não encontrada");
}

qint64 idFuncionario()
{
    const auto &funcionario = AppController::instance().funcionario;
    return funcionario ? funcionario->idFuncionario : 0;
}

// An invalid QVariant means no text and becomes null, while a valid empty string is sent as "".
// textoRecebido keeps the same distinction on the way in, so a missing text never turns into an
// empty one.
HttpService::Body textoOuNulo(const QVariant &texto)
{
    if (!texto.isValid())
        return nullptr;
    return texto.toString().toStdString();
}

QVariant textoRecebido(const std::optional<QString> &texto)
{
    return texto ? QVariant(*texto) : QVariant();
}

Register::Request exclusao(QString caminho, QString pergunta)
{
    Register::Request r;
    r.metodo = Register::Request::Metodo::del;
    r.caminho = std::move(caminho);
    r.corpo = HttpService::Body::object();
    r.pergunta = std::move(pergunta);
    return r;
}

} // namespace RegistrosOs
