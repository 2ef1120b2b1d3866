#pragma once

#include <QString>
#include <QStringList>

// The customer's contact data, section "info" of "config.ini" beside the
// program: name, unit, address, zipcode, phone, fax, mphone, email, in this order.
QString customerProfilePath();
// The eight values; a missing file or key gives an empty text.
QStringList readCustomerProfile(const QString& path);
// Writes the eight values, keeping whatever else the file holds.
bool writeCustomerProfile(const QString& path, const QStringList& values);
