// The XML parser beside pugixml, both building a document tree from the same
// few megabytes of text held in memory.
#include "TarnBase/Files/XMLParser.h"

#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <malloc.h>

#include <string>

namespace {
// pugixml takes its memory from the C heap, which by default hands a freed
// document's pages back to the system and faults them in again on the next
// parse: what is timed then depends on the order the benchmarks ran in. The
// C heap keeps its memory here, as the library heap keeps its own.
[[maybe_unused]] const bool g_heapKept = [] {
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    return true;
}();

// About 3 MB of data-file-like XML: entities with attributes, nested
// elements, texts and comments.
const std::string& DocumentText() {
    static const std::string text = [] {
        std::string xml = "<?xml version=\"1.0\"?>\n<!-- generated -->\n<Entities>\n";
        for (int i = 0; i < 12000; ++i) {
            std::string n = std::to_string(i);
            xml += "  <Entity name=\"Minion" + n + "\" type=\"Character\" cost=\"" + std::to_string(i % 500) + "\">\n";
            xml += "    <!-- entity " + n + " -->\n";
            xml += "    <Model file=\"models/minion" + n + ".gr2\" scale=\"1.25\"/>\n";
            xml += "    <Stats health=\"100\" speed=\"4.5\" armour=\"12\" loyalty=\"0.75\"/>\n";
            xml += "    <Description>A loyal minion of the base, number " + n + ".</Description>\n";
            xml += "    <Skills><Skill id=\"guard\"/><Skill id=\"build\"/><Skill id=\"repair\"/></Skills>\n";
            xml += "  </Entity>\n";
        }
        return xml + "</Entities>\n";
    }();
    return text;
}

void XmlParse_pugixml(benchmark::State& state) {
    const std::string& text = DocumentText();
    for (auto _ : state) {
        pugi::xml_document doc;
        pugi::xml_parse_result result = doc.load_buffer(text.data(), text.size());
        benchmark::DoNotOptimize(doc.first_child());
        if (!result) state.SkipWithError("parse failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
// Registered first, so it runs on a C heap no other benchmark has shaped.
BENCHMARK(XmlParse_pugixml)->Unit(benchmark::kMillisecond);
void XmlParse_TXMLParser(benchmark::State& state) {
    TString text(DocumentText().c_str());
    TString name("bench.xml");
    for (auto _ : state) {
        TXMLStringPool pool;
        TXMLTag* root = TXMLParser::DoParse(name, text, &pool, nullptr);
        benchmark::DoNotOptimize(root);
        if (!root) state.SkipWithError("parse failed");
        delete root;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(DocumentText().size()));
}
BENCHMARK(XmlParse_TXMLParser)->Unit(benchmark::kMillisecond);

} // namespace
