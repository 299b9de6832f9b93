#pragma once
// The writes of the shop's masters that go together: an article deleted with its
// supplier prices and picture rows, a new customer saved with the customer counter.

#include <QString>

namespace engine {
class DataSet;
class Table;
}

namespace commercial {

// Deletes the current article of `art` with its supplier prices (through `artp`, the
// rows found one by one on its primary index) and its picture rows (the picture files
// stay), in one transaction. Any failure rolls everything back and shows "Error al
// borrar registro"; returns whether the article went. `art` and `artp` are read again
// afterwards.
bool borrarArticulo(engine::Table &art, engine::Table &artp);

// The code a new customer is offered: PARAMS `CLIENTE`.
double codigoClienteNuevo(engine::Table &params);

// Saves the customer being inserted in `cli` and, when it took the offered code (PARAMS
// `CLIENTE` still equals it), advances the counter by one, in one transaction. On any
// failure (the customer's post, the counter record locked or not saved) the messages
// have been shown, nothing is written and `cli` is again inserting the customer as
// typed; returns false.
bool grabarClienteNuevo(engine::Table &cli, engine::Table &params);

// The customer's address block for the clipboard: NOMBRE, RAZONSOCIAL, CIF, DOMICILIO,
// CPOSTAL, POBLACION, TELEFONO, TELEFONO1, each line ended by CR LF.
QString textoPortapapeles(const engine::DataSet &cli);

} // namespace commercial
