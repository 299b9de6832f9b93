#pragma once
// Program-wide variables of the data-module unit: keyboard flags, the pick protocol of the
// browse windows, the folders of the program, the print, ticket-printer and SMS settings.
// One thread of control uses them (the window message loop).

#include "core/routines.h" // longcaja and estiloform live beside the routines that set them

#include <QString>

namespace core {

// ---- keyboard flags set by the application-wide key handler
inline bool pulsoenter = false;  // Enter was pressed in an edit box
inline bool pulsoescape = false; // Esc was pressed

// ---- picking: the next browse window opened is a modal picker
inline bool enseleccion = false;
inline bool selporcodigo = true; // a picker opens on its code index (false: its name index)
// the payment-method picker lists only the methods that go into the cash book
inline bool fpagocobro = false;

// ---- picked keys: 0 or empty means nothing was picked
// numeric keys
inline double selalumno = 0;   // members
inline double selcli = 0;      // customers
inline double selprov = 0;     // suppliers
inline double selprof = 0;     // teachers
inline double selfpago = 0;    // payment methods
inline double selgrupo = 0;    // activity groups
inline double seltiposoc = 0;  // member types
inline double seltipoprof = 0; // professions
inline double selalta = 0;     // sign-up reasons
inline double selbaja = 0;     // withdrawal reasons
inline double selbono = 0;     // pass definitions
inline double selcongi = 0;    // expense groups
inline double selcontacto = 0; // contacts
inline double seltipocon = 0;  // contact types
inline double selejer = 0;     // exercises
inline double selrutina = 0;   // routines
inline double seltaquilla = 0; // lockers
inline double selpsms = 0;     // SMS templates
inline double selbancob = 0;   // the centre's own bank accounts (running number)
// text keys
inline QString selacti;      // activities
inline QString selprecio;    // activity price tables
inline QString selart;       // articles (reference)
inline QString selartnombre; // name of the picked article
inline QString selfamilia;   // article families
inline QString selmarca;     // brands
inline QString selcuenta;    // ledger accounts
inline QString selentidad;   // bank register: entity
inline QString seloficina;   // bank register: office
inline QString selentidadb;  // the centre's own bank accounts: entity
inline QString selinforme;   // user-designed report layouts (file name)

// ---- the last member receipt saved by the receipt dialog (series, number and running
// number: a customer's invoice receivable may have the same series and number)
inline QString ultserie;
inline double ultrecibo = 0;
inline double ultautonum = 0;

// ---- folders
inline QString dirprograma; // program folder, with a trailing separator
inline QString dirapp;      // program folder, without a trailing separator
inline QString dirappdata;  // the user's application-data folder
inline QString dirtemporal; // per-user temporary folder, emptied at every start
inline QString dirfotosoc;  // member photographs
inline QString dirfotoprod; // article, family and brand pictures
inline QString dirsonidos;  // sounds
inline QString dirword;     // mail-merge documents
inline QString versionwin;  // name of the running system version

// ---- print settings (program INI file)
inline QString fichini;      // the program INI file in use
inline QString impfacturas;  // printer of documents (empty: the default printer)
inline QString implistados;  // printer of lists
inline QString imptickets;   // printer of tickets
inline bool imprvisual = true;    // preview before printing
inline bool imprborrador = false; // draft printing
inline double papellist = 0;      // paper of lists: 0 A4, 1 Letter, 2 custom
inline double ancholist = 0;      // custom paper width in millimetres (Papel 2 only)
inline double altolist = 0;       // custom paper height in millimetres (Papel 2 only)

// ---- ticket printer
inline QString ticketpuerto;  // serial port number; empty: no ticket printer
inline QString ticketbaudios; // "9600" selects 9600 baud
inline double ticketdatabits = 0;
inline double ticketstopbits = 0;
inline QString ticketparidad;
inline bool hayticket = false;

// ---- SMS gateway (the password is read from the system keyring when needed, never kept in a file)
inline QString smsusuario;
inline QString smsclave;
inline QString smscuenta;

} // namespace core
