// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <utility>

// A line of a project file that follows a record (a body, a set, a cross section) and adds to
// it, named by its first field: its tag. Such lines come in any order until the next record.
struct TaggedLine {
    QStringList fields;
    QString text;          // the line as it stands in the file
    int number = 0;        // in the file, counted from 1
    bool repeated = false; // the record had a line of this tag already

    const QString& tag() const { return fields.at(0); }
};

// What every tag means for one kind of record. A tag's reader reports a problem through
// `complain` and leaves the record as it is to be read in that case; it never stops the reading.
// New kinds of lines are added with one call of add() where the project reader sets up its
// tables, and one more line in the writer.
template <class Record> class RecordTags {
public:
    using Complain = std::function<void(const QString& text)>;
    using Reader =
        std::function<void(Record& record, const TaggedLine& line, const Complain& complain)>;

    void add(const QString& tag, Reader reader) { readers[tag] = std::move(reader); }
    bool knows(const QString& tag) const { return readers.count(tag) > 0; }
    // False, with the record untouched, when the tag is not known.
    bool read(Record& record, const TaggedLine& line, const Complain& complain) const {
        const auto found = readers.find(line.tag());
        if (found == readers.end())
            return false;
        found->second(record, line, complain);
        return true;
    }

private:
    std::map<QString, Reader> readers;
};
