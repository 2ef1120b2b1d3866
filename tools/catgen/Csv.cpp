#include "Csv.h"

#include "Numbers.h"

#include <fstream>
#include <sstream>

namespace catgen {

namespace {

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Splits one line into fields; returns false on a quote that is never closed
// or text after a closing quote.
bool splitLine(std::string_view line, std::vector<std::string>& fields, std::string& problem)
{
    fields.clear();
    std::size_t pos = 0;
    while (true) {
        std::size_t start = pos;
        while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
            ++start;
        if (start < line.size() && line[start] == '"') {
            std::string field;
            std::size_t i = start + 1;
            bool closed = false;
            while (i < line.size()) {
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                field += line[i++];
            }
            if (!closed) {
                problem = "quoted field is not closed";
                return false;
            }
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
                ++i;
            if (i < line.size() && line[i] != ',') {
                problem = "unexpected text after a quoted field";
                return false;
            }
            fields.push_back(std::move(field));
            if (i >= line.size())
                return true;
            pos = i + 1;
        } else {
            std::size_t comma = line.find(',', start);
            std::string_view raw = line.substr(
                start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
            if (raw.find('"') != std::string_view::npos) {
                problem = "stray quote inside an unquoted field";
                return false;
            }
            fields.emplace_back(trimmed(raw));
            if (comma == std::string_view::npos)
                return true;
            pos = comma + 1;
        }
    }
}

} // namespace

CsvFile CsvFile::read(const std::filesystem::path& path, const std::vector<std::string>& columns)
{
    CsvFile file;
    file.m_name = path.string();
    file.m_columns = columns;

    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw DataError(file.m_name + ": cannot open the file");
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string content = buffer.str();
    if (content.starts_with("\xEF\xBB\xBF"))
        content.erase(0, 3);

    bool headerSeen = false;
    int lineNo = 0;
    std::size_t pos = 0;
    std::vector<std::string> fields;
    std::string problem;
    while (pos < content.size()) {
        std::size_t end = content.find('\n', pos);
        if (end == std::string::npos)
            end = content.size();
        std::string_view line(content.data() + pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (trimmed(line).empty())
            continue;
        if (!splitLine(line, fields, problem))
            file.fail(lineNo, problem);
        if (!headerSeen) {
            if (fields != columns) {
                std::string expected;
                for (const auto& c : columns)
                    expected += (expected.empty() ? "" : ",") + c;
                file.fail(lineNo, "the header must be \"" + expected + "\"");
            }
            headerSeen = true;
            continue;
        }
        if (fields.size() != columns.size())
            file.fail(lineNo, "expected " + std::to_string(columns.size()) + " fields, found " +
                                  std::to_string(fields.size()));
        file.m_records.push_back({lineNo, fields});
    }
    if (!headerSeen)
        file.fail(1, "the file is empty; it needs at least a header row");
    return file;
}

std::size_t CsvFile::column(std::string_view name) const
{
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i] == name)
            return i;
    }
    throw std::logic_error("unknown column " + std::string(name));
}

void CsvFile::fail(int line, const std::string& message) const
{
    throw DataError(m_name + ":" + std::to_string(line) + ": " + message);
}

const std::string& FieldReader::text(std::string_view column) const
{
    const std::string& value = m_record.fields[m_file.column(column)];
    if (value.empty())
        fail("column " + std::string(column) + " is empty");
    return value;
}

double FieldReader::number(std::string_view column) const
{
    const std::string& value = text(column);
    double result = 0;
    if (!parseRealStrict(QString::fromStdString(value), &result))
        fail("column " + std::string(column) + ": \"" + value + "\" is not a number");
    return result;
}

double FieldReader::positive(std::string_view column) const
{
    double value = number(column);
    if (!(value > 0))
        fail("column " + std::string(column) + " must be greater than zero");
    return value;
}

double FieldReader::nonNegative(std::string_view column) const
{
    double value = number(column);
    if (value < 0)
        fail("column " + std::string(column) + " must not be negative");
    return value;
}

std::vector<std::string> FieldReader::list(std::string_view column) const
{
    std::vector<std::string> items;
    std::string_view rest = text(column);
    while (true) {
        std::size_t sep = rest.find(';');
        std::string_view item = trimmed(rest.substr(0, sep));
        if (item.empty())
            fail("column " + std::string(column) + " has an empty entry");
        items.emplace_back(item);
        if (sep == std::string_view::npos)
            break;
        rest.remove_prefix(sep + 1);
    }
    return items;
}

} // namespace catgen
