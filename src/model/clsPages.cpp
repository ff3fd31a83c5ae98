/*
 * Holds the panel's settings and its ordered page collection and exposes both to the reflection
 * layer. Pages are added and found through the collection's own positions and keys, but Remove
 * matches on each page's m_strPageKey. GetCanvasSize picks either the stored custom size or an
 * entry of a fixed preset table.
 */
#include "model/clsPages.h"
#include "platform/clsError.h"
#include "platform/modReflection.h"

namespace qv {

// The page collection is never null after construction; the reflection putter and Clear both keep
// it that way.
clsPages::clsPages() : m_colPages(std::make_shared<clsCollection>()) {}

const clsTypeInfo& clsPages::TypeInfo() const {
    static const clsTypeInfo info = [] {
        clsTypeBuilder<clsPages> b(QStringLiteral("clsPages"));
        b.Field("m_bSystem", &clsPages::m_bSystem);
        b.Field("m_bShowGrid", &clsPages::m_bShowGrid);
        b.Field("m_lFormGridWidth", &clsPages::m_lFormGridWidth);
        b.Field("m_lFormGridHeight", &clsPages::m_lFormGridHeight);
        b.Field("m_lCanvasSizeType", &clsPages::m_lCanvasSizeType);
        b.Field("m_lDisplay", &clsPages::m_lDisplay);
        b.Field("m_lCanvasWidth", &clsPages::m_lCanvasWidth);
        b.Field("m_lCanvasHeight", &clsPages::m_lCanvasHeight);
        b.Field("m_bShowOnTop", &clsPages::m_bShowOnTop);
        b.Field("m_bHideToolBar", &clsPages::m_bHideToolBar);
        b.Getter("m_colPages", VarType::Object, 0,
                 [](clsPages& o, QVariantList&) { return QVariant::fromValue(ObjectRef(o.m_colPages)); });
        b.Putter("m_colPages", VarType::Object, 0, [](clsPages& o, QVariantList& a) {
            CollectionRef c = detail::FromVariant<CollectionRef>(a.last());
            // A null assignment leaves an empty collection in place.
            o.m_colPages = c ? c : std::make_shared<clsCollection>();
        });
        b.Method("Clear", VarType::Void, 0, [](clsPages& o, QVariantList&) {
            o.Clear();
            return QVariant();
        });
        b.Method("Add", VarType::Void, 2, [](clsPages& o, QVariantList& a) {
            // Add needs at least the page; a missing second argument is passed on as no key.
            if (a.isEmpty()) throw clsError::InvalidCall();
            auto page = std::dynamic_pointer_cast<clsPage>(VariantToObject(a[0]));
            if (!page) throw clsError::TypeMismatch();
            o.Add(page, a.size() > 1 ? a[1] : QVariant());
            return QVariant();
        });
        b.Getter("Item", VarType::Object, 1, [](clsPages& o, QVariantList& a) {
            if (a.isEmpty()) throw clsError::InvalidCall();
            return QVariant::fromValue(ObjectRef(o.Item(a[0])));
        });
        b.Getter("Count", VarType::Long, 0, [](clsPages& o, QVariantList&) { return QVariant(o.Count()); });
        b.Method("Remove", VarType::Void, 1, [](clsPages& o, QVariantList& a) {
            if (a.isEmpty()) throw clsError::InvalidCall();
            o.Remove(a[0]);
            return QVariant();
        });
        b.Getter("NewEnum", VarType::Object, 0, [](clsPages& o, QVariantList&) { return QVariant(o.NewEnum()); });
        b.Method("GetCanvasSize", VarType::Void, 2, [](clsPages& o, QVariantList& a) {
            while (a.size() < 2) a.append(QVariant());
            qint32 w = 0, h = 0;
            o.GetCanvasSize(w, h);
            a[0] = w;
            a[1] = h;
            return QVariant();
        });
        return b.Build();
    }();
    return info;
}

// The old collection's pages are no longer held here; the settings fields are untouched.
void clsPages::Clear() { m_colPages = std::make_shared<clsCollection>(); }

void clsPages::Add(const PageRef& cPage, const QVariant& vntKey) {
    if (!cPage) throw clsError::InvalidCall();
    QVariant key;
    // Empty and Null keys become an invalid QVariant, meaning no key; any other key is converted
    // to text, so the number 5 becomes the key "5".
    if (!IsEmptyVariant(vntKey) && !IsNullVariant(vntKey)) key = CStr(vntKey);
    m_colPages->Add(QVariant::fromValue(ObjectRef(cPage)), key);
}

PageRef clsPages::Item(const QVariant& vntIndexKey) const {
    // An unknown position or key gives a null page rather than an error.
    const QVariant v = m_colPages->ItemOrEmpty(vntIndexKey);
    return std::dynamic_pointer_cast<clsPage>(VariantToObject(v));
}

qint32 clsPages::Count() const { return m_colPages->Count(); }

void clsPages::Remove(const QVariant& vntIndexKey) {
    // Matches the page's own m_strPageKey, not the key it was added under, and a number is
    // compared as its text; example: Remove(1) removes a page whose m_strPageKey is "1", not the
    // first page.
    const QString key = CStr(vntIndexKey);
    for (int i = 1; i <= m_colPages->Count(); ++i) {
        const PageRef page = m_colPages->ObjectAt<clsPage>(i);
        if (page && page->m_strPageKey == key) {
            m_colPages->Remove(i);
            return;
        }
    }
    throw clsError::SubscriptOutOfRange();
}

QVariantList clsPages::NewEnum() const { return m_colPages->Items(); }

void clsPages::DisplayPresetSize(qint32 lDisplay, qint32& lWidth, qint32& lHeight) {
    // Width and height pairs in pixels; example: preset 2 gives 1024 x 768.
    static const qint32 sizes[10][2] = {{640, 480},   {800, 600},   {1024, 768},  {1280, 768},  {1440, 900},
                                        {1280, 1024}, {1400, 1050}, {1680, 1050}, {1600, 1200}, {1920, 1200}};
    if (lDisplay >= 0 && lDisplay < 10) {
        lWidth = sizes[lDisplay][0];
        lHeight = sizes[lDisplay][1];
    } else {
        lWidth = 0;
        lHeight = 0;
    }
}

void clsPages::GetCanvasSize(qint32& lWidth, qint32& lHeight) const {
    // Example: the defaults (type 0, display 1) give 800 x 600 from the preset table, while type 1
    // returns the stored width and height as they are.
    if (m_lCanvasSizeType == 1) {
        lWidth = m_lCanvasWidth;
        lHeight = m_lCanvasHeight;
    } else {
        DisplayPresetSize(m_lDisplay, lWidth, lHeight);
    }
}

} // namespace qv
