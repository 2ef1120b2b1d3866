#pragma once

#include <QByteArray>
#include <QString>

// Why a statement or a connection to a team's server failed, as far as the user is concerned:
// what the pages tell, and whether trying again later may help. None where nothing is to be
// told: no failure, or one the pages treat as finding nothing (a typed value that is no number,
// the catalogue file).
enum class DbFailure
{
    None,
    Unreachable,  // no connection, or it was lost (SQLSTATE class 08, a server shutting down)
    NoAnswer,     // the server took the statement or the connection and never answered
    Busy,         // the statement time-out, a lock or deadlock, the server out of resources
    Refused,      // no right to it (42501), or a server that only reads
    NotCatalogue, // the tables are not there (42P01, a search path, no such schema or database)
    Password,     // the user name or password were refused, or no password was found
    Secure,       // no secure connection could be made (sslmode, the server's certificate)
    Data, // values the server does not take: class 22, 23 or 54 (a text its index cannot hold)
    Other,
};

// The kind of a failure by its SQLSTATE; Other for an empty or unknown one.
DbFailure failureOfSqlState(const QByteArray& sqlState);

// A failure that trying the same again will meet again (a right, a constraint, a value): an
// order row that meets one is set aside rather than retried.
bool isLastingFailure(DbFailure failure);

// What the user is told of it, a phrase without a full stop ("服务器繁忙，查询超时"); empty for
// None.
QString failureReason(DbFailure failure);

// The text of a page's action that failed: the reason, then what was not done and what to do
// ("…，本次搜索未能完成，请稍候再试。"). A passing failure asks to try again later, a lasting one
// to ask the administrator.
QString failedActionText(DbFailure failure, const QString& notDone);

// " 删除数据失败", with the reason before it where there is one to tell.
QString deleteFailedText(DbFailure failure);
