/*
 * Times validating a market catalogue, parsing a market response body, and writing and parsing
 * settings text. Two helpers build the large inputs, and each benchmark prepares its input once
 * before its loop, so building it is not timed. The benchmarks share no state, and each result
 * goes to DoNotOptimize so that the compiler cannot drop the call.
 */
#include "core/base/config_document.h"
#include "core/catalog/cosmetic_catalog.h"
#include "core/catalog/remote_market.h"

#include <QJsonDocument>

#include <benchmark/benchmark.h>

namespace {

using kovrat::ConfigDocument;
using kovrat::CosmeticCatalog;
using kovrat::RemoteMarket;
using kovrat::ConfigPoint;

// A catalogue of the largest allowed size: every built-in item plus market discs up to 384 products.
QVariantMap largest_catalog() {
    QVariantList products;
    QVariantList offers;
    // Appends to both lists under one id, so every product has exactly one offer.
    auto add = [&](const QString &key, const QString &base) {
        products.append(QVariantMap{{"id", key}, {"name", "Ürün"}, {"template", base}, {"colors", QVariantList{}},
                                    {"texture", ""}, {"speed", 1.0}, {"scale", 1.0}});
        offers.append(QVariantMap{{"id", key}, {"price", CosmeticCatalog::FREE.contains(key) ? 0 : 100},
                                  {"listed", true}, {"campaign", QVariant()}});
    };
    for (const QString &category : CosmeticCatalog::MARKET_CATEGORIES) {
        for (const QString &id : CosmeticCatalog::builtin_ids(category)) add(category + ':' + id, id);
    }
    // The bound is the product count, not n, so the discs fill only the room the built-in items
    // leave.
    for (int n = 0; products.size() < RemoteMarket::MAX_PRODUCTS; ++n) add(QStringLiteral("disk:flag_%1").arg(n), "turkey");
    return {{"schema", 1}, {"revision", 1}, {"products", products}, {"offers", offers}};
}

void BM_MarketValidateLargestCatalogue(benchmark::State &state) {
    const QVariant catalog = largest_catalog();
    for (auto _ : state) benchmark::DoNotOptimize(RemoteMarket::valid_payload(catalog));
}
BENCHMARK(BM_MarketValidateLargestCatalogue);

void BM_MarketParseBodyOfTwoMebibytes(benchmark::State &state) {
    // An envelope-shaped body at the size limit.
    const QByteArray body = "{\"payload\":\"" + QByteArray(RemoteMarket::MAX_PAYLOAD_CHARS, 'A') +
                            "\",\"signature\":\"" + QByteArray(344, 'A') + "\"}";
    for (auto _ : state) benchmark::DoNotOptimize(RemoteMarket::parse_body(body));
    // Counts the whole body, so the reported rate includes the signature and JSON keys around the
    // payload.
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(BM_MarketParseBodyOfTwoMebibytes);

ConfigDocument settings_with_drill_bests() {
    ConfigDocument doc;
    for (int i = 0; i < 40; ++i) doc.set_value("settings", QStringLiteral("key_%1").arg(i), i * 0.37);
    QList<ConfigPoint> trace;
    // The inclusive bound gives 451 points, from (0, 0) to about (13.95, -7.65); all three drills
    // store this same trace.
    for (int i = 0; i <= 450; ++i) trace.append(ConfigPoint{i * 0.031f, -i * 0.017f});
    for (const char *drill : {"shot", "dribble", "pass"}) {
        doc.set_value("practice_record_local", drill, QVariantMap{{"time", 2700}, {"trace", ConfigDocument::packed(trace)}});
    }
    return doc;
}

void BM_ConfigWriteSettingsText(benchmark::State &state) {
    const ConfigDocument doc = settings_with_drill_bests();
    for (auto _ : state) benchmark::DoNotOptimize(doc.text());
}
BENCHMARK(BM_ConfigWriteSettingsText);

void BM_ConfigParseSettingsText(benchmark::State &state) {
    const QString text = settings_with_drill_bests().text();
    for (auto _ : state) {
        // A fresh document each time keeps one parse's values out of the next; its construction
        // and destruction are timed too.
        ConfigDocument doc;
        benchmark::DoNotOptimize(doc.parse(text));
    }
    // QString's size counts UTF-16 units of two bytes each, hence the doubling.
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_ConfigParseSettingsText);

}  // namespace
