/*
 * Turns the product configuration XML into a ProductConfig. Load checks that the file opens and is
 * not too large, then Parse streams it with QXmlStreamReader. Parse accepts only a "hoiprod" top
 * element and reads each "product" element directly beneath it through readProduct. When reading
 * ends, linkProducts links each product to the products its "tx" attribute names. The result code
 * tells apart a file that could not be opened, one without the right top element, and one damaged
 * after that element.
 */
#include "core/registry/productconfig.h"

#include "core/common/gfunction.h"
#include "core/common/logging.h"

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

namespace {

QString text(const QXmlStreamAttributes &attributes, const char *name)
{
    // An absent attribute reads as an empty string.
    return attributes.value(QLatin1String(name)).toString();
}

int channelCount(const QXmlStreamAttributes &attributes, const char *name)
{
    const QStringRef value = attributes.value(QLatin1String(name));
    // An absent or empty count is 0 without a warning. Values such as "abc", "-1" or "65" are
    // logged and also read as 0.
    if (value.isEmpty())
        return 0;
    bool ok = false;
    const int count = value.toInt(&ok, 10);
    if (!ok || count < 0 || count > ProductConfig::kMaxChannelCount) {
        qCWarning(lcRegistry) << "@@@ product attribute" << name << "ignored:" << value;
        return 0;
    }
    return count;
}

// Reads one "product" element's attributes; nothing when "show" is false.
std::unique_ptr<ProductInfo> readProduct(const QXmlStreamAttributes &a)
{
    // A product whose "show" reads as false is left out of the list entirely, so no later step
    // sees it.
    if (!StringToBool(text(a, "show"), true))
        return nullptr;
    auto product = std::make_unique<ProductInfo>();
    product->m_strId = text(a, "id");
    product->m_strName = text(a, "name");
    product->m_strType = text(a, "type");
    product->m_strTx = text(a, "tx");
    product->m_bOldApi = StringToBool(text(a, "old_api"), false);
    product->m_strParamPrefix = text(a, "param_prefix");
    product->m_strTxVideoInput = text(a, "tx_video_input");
    product->m_strForceResolution = text(a, "force_resolution");
    product->m_strEdidPath = text(a, "edidpath");
    ProductInfo::ParseChannels(text(a, "vol_gain"), product->m_arrGainChannels);
    ProductInfo::ParseChannels(text(a, "vol_phantom_power"), product->m_arrPhantomPowerChannels);
    product->m_nLineInCount = channelCount(a, "vol_line_in_count");
    product->m_nLineOutCount = channelCount(a, "vol_line_out_count");
    product->m_nMicCount = channelCount(a, "vol_mic_count");
    return product;
}

// Each id in a product's "tx" list names the first product with that id.
void linkProducts(std::vector<std::unique_ptr<ProductInfo>> &products)
{
    QHash<QString, const ProductInfo *> byId;
    for (const auto &product : products) {
        // With duplicate ids, the first product in file order is the one linked to.
        if (!byId.contains(product->m_strId))
            byId.insert(product->m_strId, product.get());
    }
    for (auto &product : products) {
        if (product->m_strTx.isEmpty())
            continue;
        // Ids are separated by "|". Empty parts, as in "a||b" or after a trailing "|", are
        // dropped, and ids that match no product are ignored.
        const QStringList ids = product->m_strTx.split(QLatin1Char('|'), Qt::SkipEmptyParts);
        for (const QString &id : ids) {
            // The pointers refer to the owned ProductInfo objects, not to vector slots, so they
            // stay valid when the vector moves with the configuration.
            if (const ProductInfo *linked = byId.value(id, nullptr))
                product->m_setLinkedProducts.insert(linked);
        }
    }
}

} // namespace

QList<ProductInfo *> ProductConfig::Products() const
{
    QList<ProductInfo *> list;
    for (const auto &product : m_listProducts)
        list.append(product.get());
    return list;
}

ProductConfig ProductConfig::Load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcRegistry) << "@@@ cannot open product configuration" << path << file.errorString();
        ProductConfig config;
        config.m_eResult = E_PC_OPEN_FAILED;
        config.m_strError = file.errorString();
        return config;
    }
    if (file.size() > kMaxFileBytes) {
        qCWarning(lcRegistry) << "@@@ product configuration too large:" << path << file.size();
        ProductConfig config;
        // The size is checked before any parsing, so an oversized file is never read and is
        // reported with E_PC_BAD_TOP_ELEMENT.
        config.m_eResult = E_PC_BAD_TOP_ELEMENT;
        config.m_strError = QStringLiteral("file too large");
        return config;
    }
    return Parse(file);
}

ProductConfig ProductConfig::Parse(QIODevice &device)
{
    ProductConfig config;
    // Starts as a bad top element, so a document that ends or fails before any start element keeps
    // that result.
    config.m_eResult = E_PC_BAD_TOP_ELEMENT;
    QXmlStreamReader xml(&device);
    int depth = 0;
    bool topSeen = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        // The declaration is refused before any of it is used. If it comes before the top element,
        // topSeen stays false and the result is E_PC_BAD_TOP_ELEMENT.
        if (token == QXmlStreamReader::DTD) {
            // The configuration never declares anything; a declaration could only bring
            // entities, which we do not expand.
            xml.raiseError(QStringLiteral("document type declarations are not accepted"));
            break;
        }
        if (token == QXmlStreamReader::EndElement) {
            // depth counts the open elements: 1 is the top element, 2 its children.
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        if (depth == 1) {
            if (xml.name() != QLatin1String("hoiprod")) {
                qCWarning(lcRegistry) << "@@@ product configuration has the top element" << xml.name();
                config.m_strError = QStringLiteral("top element is not hoiprod");
                config.m_listProducts.clear();
                return config;
            }
            topSeen = true;
            config.m_eResult = E_PC_OK;
            config.m_bLogEnable = StringToBool(text(xml.attributes(), "log_enable"), true);
        } else if (depth == 2 && xml.name() == QLatin1String("product")) {
            if (auto product = readProduct(xml.attributes()))
                config.m_listProducts.push_back(std::move(product));
        }
    }
    // This runs before the topSeen test, so the line and message stay in m_strError even when the
    // result turns out to be a bad top element.
    if (xml.hasError()) {
        config.m_strError = QStringLiteral("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
        qCWarning(lcRegistry) << "@@@ product configuration read stopped at line" << xml.lineNumber()
                              << xml.errorString() << "- kept" << config.m_listProducts.size()
                              << "product(s)";
    }
    if (!topSeen) {
        config.m_eResult = E_PC_BAD_TOP_ELEMENT;
        config.m_listProducts.clear();
        return config;
    }
    // Once the top element was seen, an error only marks the configuration damaged; the products
    // read so far are kept and still linked.
    if (xml.hasError())
        config.m_eResult = E_PC_DAMAGED;
    linkProducts(config.m_listProducts);
    return config;
}
