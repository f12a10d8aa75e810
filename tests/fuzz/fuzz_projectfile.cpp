// SPDX-License-Identifier: GPL-3.0-or-later

#include "fuzzsupport.h"

#include "core/files/projectfilereader.h"
#include "core/files/projectreadersink.h"
#include "core/model/massitem.h"
#include "core/model/massitemobserver.h"

#include <QTextStream>

#include <memory>
#include <vector>

namespace {
// A model owner that opens no station files: whether a set "loads" and how many stations it
// has follow from its path, so the anchor rules still see sets of several sizes.
class FuzzSink : public ProjectReaderSink, public MassItemObserver {
public:
    // The text is touched but not kept, so the reader's message formatting still runs with nothing
    // printed.
    void log(const QString& text) override { (void)text.size(); }
    void setGravityDisplayUnit(int) override {}
    void setDistanceDisplayUnit(int) override {}
    void setDensityDisplayUnit(int) override {}
    void setMassDisplayUnit(int) override {}
    // The anchor is recorded only when the offset record says it takes hold for the sets added so
    // far; count gives the station number of the set at index i, read with at(), which throws on
    // an index past the end.
    void applyPendingOffset(const ProjectOffsetRecord& offset) override {
        const auto count = [this](int i) { return setSizes.at(static_cast<size_t>(i)); };
        if (offset.anchorTakesHold(static_cast<int>(setSizes.size()), count))
            anchorPoint = offset.anchorPointIndex;
    }
    MassItemObserver* massItemObserver() override { return this; }
    void addMassItem(std::unique_ptr<MassItem> item) override { items.push_back(std::move(item)); }
    // A set loads only when its path is not empty, and its station count is the path's length: a
    // path "a/b.txt" makes a set of 7 stations.
    bool addObservationSet(const QString& source, int, int) override {
        if (source.isEmpty())
            return false;
        setSizes.push_back(source.size());
        return true;
    }
    void addCrossSection(const ProjectCrossSectionRecord&) override { ++crossSections; }
    void massItemHasChanged(MassItem*) override {}
    void massItemNameHasChanged(MassItem*) override {}

private:
    // Owns the bodies the reader hands over, so they live as long as the sink.
    std::vector<std::unique_ptr<MassItem>> items;
    std::vector<int> setSizes;
    int anchorPoint = 0;
    int crossSections = 0;
};
} // namespace

// Each input is read as a whole project into a fresh sink; nothing of the result is checked, only
// that the read runs to its end.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzzInput(data, size);
    QTextStream in(bytes);
    FuzzSink sink;
    ProjectFileReader(sink).read(in);
    return 0;
}
