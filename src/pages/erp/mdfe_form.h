#pragma once

#include "pages/erp/mdfe_form_state.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>
#include <optional>

class MultiSelectField;
class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The MDF-e form: a cargo manifest of the road modal, kept for later or issued at once. It
// lives in a bottom sheet opened by show(); every value lives in the state, the widgets show
// it. Until a branch is chosen only "Filial" and the three buttons show.
class MdfeForm : public QWidget
{
    Q_OBJECT
public:
    explicit MdfeForm(std::optional<Mdfe> mdfe, QWidget *parent = nullptr);

    // Opens the form in a bottom sheet over the context (for a new manifest, or to continue
    // one kept for later); finishes once the sheet has closed.
    static QCoro::Task<> show(QWidget *context, std::optional<Mdfe> mdfe);

    const MdfeFormState &estado() const { return _estado; }
    // "Salvar e Transmitir Agora", "Salvar e Continuar Depois" and "Cancelar".
    QWidget *acoes() const { return _acoes; }

    // Starts the UF load and, for a kept manifest, the loads of its two UFs' cities.
    void initState();
    // The checks, then the post; `emite` issues the manifest at once. The form closes from
    // the success dialog; after a failure it stays open with everything typed.
    QCoro::Task<> registrarNFe(bool emite);
    // The tables; each finishes after its result was applied or its failure shown.
    QCoro::Task<> getUfs();
    QCoro::Task<> getCidadesIni();
    QCoro::Task<> getCidadesFim();
    // "Data Emissão": the date picker.
    QCoro::Task<> escolherData();

Q_SIGNALS:
    // The sheet is to close.
    void fecharSolicitado();

private:
    void montar();
    QWidget *_buildTextListInput(const QString &title, std::function<void(const QList<QString> &)> onChanged,
                                 const QList<QString> &keys);
    void redesenhar();
    void redesenharCondutores();
    void redesenharDescarrega();
    QCoro::Task<> carregarCidades(bool inicio);

    MdfeFormState _estado;

    QComboBox *_filial = nullptr;
    QWidget *_corpo = nullptr;
    QComboBox *_modal = nullptr;
    QWidget *_rodo = nullptr;
    QComboBox *_tpRod = nullptr;
    QComboBox *_tpCar = nullptr;
    QLineEdit *_placa = nullptr;
    QLineEdit *_tara = nullptr;
    QLineEdit *_nomeCondutor = nullptr;
    QLineEdit *_cpfCondutor = nullptr;
    QVBoxLayout *_condutores = nullptr;
    QLineEdit *_dataEmissao = nullptr;
    QComboBox *_ufIni = nullptr;
    QComboBox *_ufFim = nullptr;
    MultiSelectField *_cidadesIni = nullptr;
    MultiSelectField *_cidadesFim = nullptr;
    QVBoxLayout *_descarrega = nullptr;
    QComboBox *_unidade = nullptr;
    QLineEdit *_valorTotal = nullptr;
    QLineEdit *_pesoBruto = nullptr;
    QWidget *_acoes = nullptr;
    QPushButton *_transmitir = nullptr;
    QPushButton *_continuar = nullptr;
    // A registration is running, or has succeeded: the manifest is not posted twice.
    bool _registrando = false;
    bool _registrado = false;
};
