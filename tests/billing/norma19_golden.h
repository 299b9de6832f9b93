/*
 * Holds known-good Norma 19 files as UTF-8 text, one fixed-width record per string, which the
 * tests re-encode and compare byte for byte with what the writer produced. Each array is a whole
 * file in order: a 180 presenter record, then for each party a 380 header, its 680 debits with any
 * 681 to 686 extras, and an 880 party total, then a closing 980 file total. Euro files use record
 * codes starting with 5 and the pesetas file codes starting with 0. Amounts sit in the ten columns
 * from 88, so in kDosRecibos 4550 + 3002 cents give the 7552 in both totals.
 */
#pragma once
// Known-good Norma 19 files, record by record (162 characters each), composed column by
// column from the bank's record layouts.

inline const char *const kDosRecibos[] = {
    "5180B12345678001141226      GIMNASIO ÑANDÚ SL                                           21000418                                                                  ",
    "5380B12345678001141226201226GIMNASIO ÑANDÚ SL                       21000418450200051332        01                                                                ",
    "5680B1234567800112          PEÑA GARCÍA, JOSÉ                       0049150005123456789000000045502012261001      CUOTA DICIEMBRE                                 ",
    "5680B1234567800113          LOPEZ RUIZ ANA                          2038580012000012345600000030022012261002                                                      ",
    "5880B12345678001                                                                        0000007552      00000000020000000004                                      ",
    "5980B12345678001                                                    0001                0000007552      00000000020000000006                                      ",
};

inline const char *const kConceptos[] = {
    "5180B12345678000010126      GIMNASIO                                                    21000418                                                                  ",
    "5380B12345678000010126050126GIMNASIO                                21000418000000051332        01                                                                ",
    "5680B123456780007           SOCIO SIETE                             000100020000000000030000001000050126                                                          ",
    "5681B123456780007                                                                                           LINEA CUATRO                                          ",
    "5680B123456780008           SOCIO OCHO                              000100020000000000030000002000050126          LINEA UNO                                       ",
    "5685B123456780008                                                                                           LINEA DIECISEIS                                       ",
    "5680B123456780009           SOCIO NUEVE                             000100020000000000030000000001050126                                                          ",
    "5686B123456780009           SOCIO NUEVE                             CALLE MAYOR 1                           VALENCIA                           46001              ",
    "5880B12345678000                                                                        0000003001      00000000030000000008                                      ",
    "5980B12345678000                                                    0001                0000003001      00000000030000000010                                      ",
};

// Expected output of PesetasProcedureTwoAndTwoParties. Long texts are cut to their column: the
// name to 40 characters and the reference to REF-LARGA-DE. The blanks around the presenter NIF are
// gone, entity 21000 keeps 2100, and the cleared second suffix appears as 000. Amounts are whole
// pesetas: 7500 + 125 = 7625 in the 0980 record, which also counts two parties and 9 records.
inline const char *const kPesetas[] = {
    "0180A11111111002311299      PRESENTADOR CON UN NOMBRE MUY LARGO QUE                     21000418                                                                  ",
    "0380A11111111002311299020100ORDENANTE UNO                           21000418010000000099                                                                          ",
    "0680A11111111002REF-LARGA-DETITULAR                                 210004180100000000050000007500020100INT       CONCEPTO LARGO QU                               ",
    "0686A11111111002REF-LARGA-DEDOMICILIADO                             CALLE                                   PLAZA                              08001              ",
    "0880A11111111002                                                                        0000007500      00000000010000000004                                      ",
    "0380B22222222000311299020100ORDENANTE DOS                           30000001220000001234         1                                                                ",
    "0680B22222222000X           OTRO                                    300000020000000000070000000125020100                                                          ",
    "0880B22222222000                                                                        0000000125      00000000010000000003                                      ",
    "0980A11111111002                                                    0002                0000007625      00000000020000000009                                      ",
};

