/*
 * Only names the dialog; setupUi adds no widgets or layout.
 */
#include "forms/unitsuiclass.h"

#include <QDialog>

void UnitsUIClass::setupUi(QDialog* dialog) { dialog->setObjectName(QStringLiteral("UnitsUIClass")); }
