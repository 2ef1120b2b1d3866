#pragma once

#include "PostedOrder.h"

#include <QByteArray>

// The server's answer pages, GBK HTML as the order page expects them.

// The page every request gets while the server is down (status 503).
QByteArray unavailablePage();

// The page answering a posted order; it carries the verdict's fixed text.
QByteArray orderReplyPage(OrderVerdict verdict);
