#include "DbFailure.h"

namespace {

// SQLSTATEs and their classes (the first two characters), the exact codes first: where each
// kind of failure comes from. Used by failureOfSqlState.
struct SqlStateKind
{
    const char* code;
    DbFailure failure;
};
constexpr SqlStateKind kSqlStates[] = {
    {"57014", DbFailure::Busy},         // query_canceled: the statement time-out
    {"55P03", DbFailure::Busy},         // lock_not_available
    {"40P01", DbFailure::Busy},         // deadlock_detected
    {"40001", DbFailure::Busy},         // serialization_failure
    {"53", DbFailure::Busy},            // insufficient resources, too many connections
    {"57P01", DbFailure::Unreachable},  // admin_shutdown: the session was ended
    {"57P02", DbFailure::Unreachable},  // crash_shutdown
    {"57P03", DbFailure::Unreachable},  // cannot_connect_now: the server is starting
    {"08", DbFailure::Unreachable},     // connection exceptions
    {"42501", DbFailure::Refused},      // insufficient_privilege
    {"25006", DbFailure::Refused},      // read_only_sql_transaction: a standby
    {"28", DbFailure::Password},        // invalid authorization
    {"42P01", DbFailure::NotCatalogue}, // undefined_table
    {"42703", DbFailure::NotCatalogue}, // undefined_column: tables of another program
    {"3F000", DbFailure::NotCatalogue}, // invalid_schema_name
    {"3D000", DbFailure::NotCatalogue}, // invalid_catalog_name: no such database
    {"22", DbFailure::Data},            // data exceptions
    {"23", DbFailure::Data},            // integrity constraints
    {"54", DbFailure::Data},            // program limits: a text longer than an index holds
};

} // namespace

DbFailure failureOfSqlState(const QByteArray& sqlState)
{
    for (const SqlStateKind& kind : kSqlStates) {
        if (sqlState.startsWith(kind.code))
            return kind.failure;
    }
    return DbFailure::Other;
}

bool isLastingFailure(DbFailure failure)
{
    return failure == DbFailure::Refused || failure == DbFailure::Data;
}

QString failureReason(DbFailure failure)
{
    switch (failure) {
    case DbFailure::None:
        return {};
    case DbFailure::Unreachable:
        return QStringLiteral("无法连接团队服务器");
    case DbFailure::NoAnswer:
        return QStringLiteral("团队服务器没有响应");
    case DbFailure::Busy:
        return QStringLiteral("服务器繁忙，查询超时");
    case DbFailure::Refused:
        return QStringLiteral("当前账户没有此项权限");
    case DbFailure::NotCatalogue:
        return QStringLiteral("服务器上的数据库不是本程序的产品目录");
    case DbFailure::Password:
        return QStringLiteral("服务器拒绝了用户名或密码");
    case DbFailure::Secure:
        return QStringLiteral("无法与服务器建立安全连接");
    case DbFailure::Data:
        return QStringLiteral("服务器不接受这些数据");
    case DbFailure::Other:
        break;
    }
    return QStringLiteral("服务器出错");
}

QString failedActionText(DbFailure failure, const QString& notDone)
{
    const bool later = failure == DbFailure::Unreachable || failure == DbFailure::NoAnswer ||
                       failure == DbFailure::Busy;
    return QStringLiteral(" %1，%2，%3。")
        .arg(failureReason(failure), notDone,
             later ? QStringLiteral("请稍候再试") : QStringLiteral("请联系管理员"));
}

QString deleteFailedText(DbFailure failure)
{
    const QString failed = QStringLiteral("删除数据失败");
    return failure == DbFailure::None ? QLatin1Char(' ') + failed
                                      : failedActionText(failure, failed);
}
