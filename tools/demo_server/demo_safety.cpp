// The safety feature's shared reference: the person list "/inspection/all-users" from which
// the assessment and hazard forms pick a person. It holds the people the user administration
// lists at start: the core's accounts, then the crews' drivers of admin.json's "staff" who
// never sign in, without passwords. And the assessment notices (assessments.json), newest
// first: pending, approved and rejected ones, kept in UTC; the administrator's dashboard counts
// the pending ones. A safety officer issues a notice and resubmits a rejected one of their own,
// both pending again; a department leader (or ops) approves or rejects a pending one; an
// approved one is a one-page notice (PDF) bearing the approver's signature.
#include "demo_core.h"

#include <QBuffer>
#include <QDate>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSet>
#include <algorithm>
#include <map>
#include <stdexcept>

using namespace demo;

namespace {

// The state behind the routes that makeSafetyDemo registers: it fills the lists once, and the
// handlers then read and change them. The lookups scan linearly and hand out pointers into the
// arrays, so a result must be used before anything is inserted.
class DemoSafety final : public DemoFeature {
public:
    // Copied at start. Accounts stand before staff, so if an id occurs in both, person() finds the
    // account.
    DJson people = DJson::array();
    // The order is kept by inserting at the front; the list handlers copy in array order and do
    // not sort.
    DJson assessments = DJson::array();
    // The PNG each approver signed with, by notice id (the data set's approved ones have none).
    std::map<qint64, QByteArray> signatures;

    // Returns a mutable pointer so that resubmission and approval can edit the record in place;
    // null when no notice has the id.
    DJson* notice(qint64 id)
    {
        for (DJson& n : assessments)
            if (integer(n, "id") == id)
                return &n;
        return nullptr;
    }
    const DJson* person(qint64 id) const
    {
        for (const DJson& p : people)
            if (integer(p, "id") == id)
                return &p;
        return nullptr;
    }
};

// The id a notice path names ("/api/safety/assessment/<id>[/...]"); 0 for none.
qint64 demoNoticeId(const FakeRequest& req)
{
    // The path starts with a slash, so part 0 is empty: "/api/safety/assessment/7/pdf" splits into
    // "", "api", "safety", "assessment", "7", "pdf", and part 4 is "7". Text that is not a number
    // also converts to 0, an id that the issue handler does not give out.
    return req.path.section(QLatin1Char('/'), 4, 4).toLongLong();
}

// What the issue and the resubmission take from the form; empty when the body is complete.
QString demoNoticeFieldsError(const DJson& body)
{
    // The default is null, so a missing id fails the same test as one sent as text. Whether the
    // person exists is not tested here; an unknown id passes and leaves the notice without a name.
    if (!body.value("target_id", DJson()).is_number_integer())
        return QStringLiteral("请选择被考核人");
    // Trimming serves the test alone; the title is stored as it was sent.
    if (text(body, "title").trimmed().isEmpty())
        return QStringLiteral("请填写标题");
    return {};
}

// Shared by issue and resubmission. It overwrites the form's fields and clears the last decision,
// but leaves id, number, issuer and creation time alone, so a resubmitted notice keeps its
// identity. The body must have passed demoNoticeFieldsError first.
void demoTakeNoticeFields(DJson& notice, const DJson& body, const DemoSafety& safety)
{
    const qint64 target = integer(body, "target_id");
    notice["target_id"] = target;
    // The name is copied into the notice, so lists and the PDF need no second lookup. An unknown
    // person gives null, which the PDF prints as a dash.
    const DJson* person = safety.person(target);
    notice["target_name"] = person ? DJson(text(*person, "name").toStdString()) : DJson(nullptr);
    notice["title"] = utf8(text(body, "title"));
    notice["content"] = utf8(text(body, "content"));
    // The default applies when the key is absent; an empty type that was sent stays empty.
    notice["assess_type"] = utf8(body.contains("assess_type") ? text(body, "assess_type") : QStringLiteral("通报"));
    notice["photos"] = stringArray(body, "photos");
    notice["assess_date"] = utf8(text(body, "assess_date"));
    // Status and decision fields are reset together, or a pending notice would still show its old
    // rejection. The signature map needs no reset: an entry is made on approval, and an approved
    // notice cannot be resubmitted.
    notice["status"] = "pending";
    notice["approver_name"] = "";
    notice["approved_at"] = "";
    notice["reject_reason"] = "";
}

// The families are tried in order, to find one with Chinese glyphs. Sizes are in pixels of the
// paint device: at the PDF's 144 dots per inch, two pixels make one point, so 34 is 17 points.
QFont noticeFont(int pixelSize, bool bold = false)
{
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"),
                      QStringLiteral("Microsoft YaHei"), QStringLiteral("sans-serif")});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// A signature for an approval the data set records without one: the name, drawn by hand as
// it were, in ink on white.
QImage drawnSignature(const QString& name)
{
    // The same size as the signature box in the PDF, so a drawn signature is placed there
    // unscaled. A new QImage has undefined pixels, hence the fill.
    QImage image(360, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The loop below starts at 64 and steps down by 4 until the name is at most 320 pixels wide
    // (360 less 40), or the size reaches 16. A very long name therefore stays at 16 even if it is
    // wider.
    QFont font = noticeFont(64);
    font.setItalic(true);
    // As large as the name fits.
    while (font.pixelSize() > 16 && QFontMetrics(font).horizontalAdvance(name) > image.width() - 40)
        font.setPixelSize(font.pixelSize() - 4);
    // The painter takes a copy of the font, so it is set after the size has been settled.
    p.setFont(font);
    p.setPen(QColor(0x1a, 0x23, 0x7e));
    p.drawText(image.rect().adjusted(12, 0, -12, -10), Qt::AlignCenter, name);
    return image;
}

// The approved notice as one A4 page in Chinese: its number, title, type, the person, the
// day, the text, who issued it, and the approver with the time and signature.
QByteArray demoNoticePdf(const DJson& notice, const QByteArray& signaturePng)
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // Page size, resolution and margins are set before the painter starts and before the width is
    // read, as all three determine it: 210 mm less two margins of 18 leaves 174 mm, about 986
    // pixels. The origin is the corner inside the margins.
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(144);
    writer.setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter);
    writer.setTitle(text(notice, "assess_no"));
    writer.setCreator(QStringLiteral("Vardelo"));
    QPainter p(&writer);
    const int width = writer.width();
    int y = 0;
    // Draws one wrapped paragraph at y and moves y below it. The text is measured first in a box
    // 10000 high, which is just room for measuring; the height found is then used for drawing. The
    // full width is kept for both, so centring refers to the page and not to the text's own box.
    auto line = [&](const QFont& font, const QString& value, Qt::Alignment align = Qt::AlignLeft) {
        p.setFont(font);
        const QRect box = p.boundingRect(QRect(0, y, width, 10000), int(align) | Qt::TextWordWrap, value);
        p.drawText(QRect(0, y, width, box.height()), int(align) | Qt::TextWordWrap, value);
        y += box.height();
    };
    // One type has its own heading; each other type, including an empty one, gets the assessment
    // heading.
    const bool praise = text(notice, "assess_type") == u"表扬";
    line(noticeFont(34, true), praise ? QStringLiteral("安全表扬通报") : QStringLiteral("安全考核通报"), Qt::AlignHCenter);
    y += 8;
    line(noticeFont(17), QStringLiteral("编号：") + text(notice, "assess_no"), Qt::AlignHCenter);
    y += 24;
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(0, y, width, y);
    y += 24;
    line(noticeFont(24, true), text(notice, "title"), Qt::AlignHCenter);
    y += 24;
    QString day = text(notice, "assess_date");
    // Eight digits are printed as year, month and day without leading zeros. Text that does not
    // parse as a day is printed unchanged.
    if (const QDate d = QDate::fromString(day, QStringLiteral("yyyyMMdd")); d.isValid())
        day = d.toString(QStringLiteral("yyyy年M月d日"));
    const QString person = text(notice, "target_name").isEmpty() ? QStringLiteral("—") : text(notice, "target_name");
    // Each entry is a pair of two QStrings; the braced list needs one common type to be deduced.
    for (const auto& [label, value] : {std::pair{QStringLiteral("类型"), text(notice, "assess_type")},
                                       std::pair{QStringLiteral("被考核人"), person},
                                       std::pair{QStringLiteral("考核日期"), day},
                                       std::pair{QStringLiteral("下发人"), text(notice, "issuer_name")}}) {
        line(noticeFont(19), label + QStringLiteral("：") + value);
        y += 6;
    }
    y += 18;
    line(noticeFont(19, true), QStringLiteral("通报内容"));
    y += 8;
    line(noticeFont(19), text(notice, "content"));
    y += 48;
    line(noticeFont(19), QStringLiteral("审批人：") + text(notice, "approver_name"));
    y += 6;
    line(noticeFont(19), QStringLiteral("审批时间：") + text(notice, "approved_at"));
    y += 12;
    line(noticeFont(19), QStringLiteral("审批签字："));
    // Empty bytes and bytes that do not decode both give a null image, so either case falls back
    // to the drawn name.
    QImage signature = QImage::fromData(signaturePng, "PNG");
    if (signature.isNull())
        signature = drawnSignature(text(notice, "approver_name"));
    // Fits the picture into 360 by 120 without distortion: 600 by 300 is scaled by 0.4 to 240 by
    // 120. Smaller pictures are enlarged.
    const QSize shown = signature.size().scaled(QSize(360, 120), Qt::KeepAspectRatio);
    p.drawImage(QRect(QPoint(0, y + 8), shown), signature);
    // Ending the painter completes the document in the buffer; without it the bytes returned would
    // be an unfinished PDF.
    p.end();
    return pdf;
}

// A notice the list's query keeps: "status" one status, "issuer"=me the caller's own,
// "my"=1 the ones about the caller.
bool demoNoticeListed(const DJson& notice, const DJson& user, const FakeRequest& req)
{
    // The filters combine, and a missing one keeps everything. A status that is present but empty
    // does count as a filter, which is why presence is tested separately.
    if (req.query.hasQueryItem(QStringLiteral("status")) && text(notice, "status") != req.queryValue(QStringLiteral("status")))
        return false;
    // Values other than "me" are ignored and do not filter.
    if (req.queryValue(QStringLiteral("issuer")) == u"me" && integer(notice, "issuer_id") != integer(user, "id"))
        return false;
    return req.queryValue(QStringLiteral("my")) != u"1" || integer(notice, "target_id") == integer(user, "id");
}

} // namespace

// Loads and checks the data first, then registers rules, routes and the dashboard figure. A file
// of the wrong shape throws before any route exists.
std::shared_ptr<DemoFeature> makeSafetyDemo(DemoCore& core)
{
    auto feature = std::make_shared<DemoSafety>();
    const DJson admin = core.loadData(QStringLiteral("admin.json"));
    if (!admin.is_object())
        throw std::runtime_error("demo data: admin.json must hold an object");
    for (const DJson& u : core.users())
        feature->people.push_back(DemoCore::publicUser(u));
    for (const DJson& u : admin.value("staff", DJson::array()))
        feature->people.push_back(DemoCore::publicUser(u));
    const DJson notices = core.loadData(QStringLiteral("assessments.json"));
    // A missing list becomes null and so fails the array test too.
    if (!notices.is_object() || !notices.value("assessments", DJson()).is_array())
        throw std::runtime_error("demo data: assessments.json must hold an object with an \"assessments\" list");
    // A copy, which the loop below may normalise while the loaded data stays constant.
    feature->assessments = notices["assessments"];
    // A photo that several notices share is loaded and added once.
    QSet<QString> served;
    for (DJson& notice : feature->assessments) {
        // The data file writes its days as days; the server keeps eight digits.
        notice["assess_date"] = utf8(text(notice, "assess_date").remove(QLatin1Char('-')));
        for (const DJson& photo : notice.value("photos", DJson::array())) {
            // An entry that is not text becomes an empty address, which the prefix test rejects.
            // The prefix is nine characters long, so mid(9) leaves the bare file name.
            const QString url = photo.is_string() ? QString::fromStdString(photo.get<std::string>()) : QString();
            if (url.startsWith(QLatin1String("/uploads/")) && !served.contains(url)) {
                served.insert(url);
                core.addUpload(url.mid(9), core.loadFile(QStringLiteral("uploads/") + url.mid(9)), "image/jpeg");
            }
        }
    }
    // The handlers below test ownership and status but no roles; the roles for writing are named
    // here alone.
    core.admitWrites({
        {"POST", "/safety/assessment", "safety_officer admin ops dept_leader", "无权下发考核通报"},
        {"PUT", "/safety/assessment/*", "safety_officer admin ops dept_leader", "无权修改考核通报"},
        {"POST", "/safety/assessment/*", "dept_leader ops", "无权审批考核通报"},
    });

    // A handler holding the feature strongly would keep it alive for as long as the handler
    // exists. With a weak pointer each call locks it for its own duration and answers an error
    // once the feature is gone.
    std::weak_ptr<DemoSafety> weak = feature;
    core.route("GET", QStringLiteral("/inspection/all-users"), [weak](const DJson&, const FakeRequest&) {
        auto self = weak.lock();
        return self ? envelope(self->people) : envelope(nullptr, 500, QStringLiteral("服务不可用"));
    });
    core.route("GET", QStringLiteral("/safety/assessments"), [weak](const DJson& user, const FakeRequest& req) {
        auto self = weak.lock();
        if (!self)
            return envelope(nullptr, 500, QStringLiteral("服务不可用"));
        // Starting from an array makes an empty result an empty list and not null.
        DJson list = DJson::array();
        for (const DJson& notice : self->assessments)
            if (demoNoticeListed(notice, user, req))
                list.push_back(notice);
        return envelope(list);
    });
    core.route("GET", QStringLiteral("/safety/pending-assessments"), [weak](const DJson&, const FakeRequest&) {
        auto self = weak.lock();
        if (!self)
            return envelope(nullptr, 500, QStringLiteral("服务不可用"));
        DJson list = DJson::array();
        for (const DJson& notice : self->assessments)
            if (text(notice, "status") == u"pending")
                list.push_back(notice);
        return envelope(list);
    });
    // The record, or its PDF once approved.
    core.route("GET", QStringLiteral("/safety/assessment/*"), [weak](const DJson&, const FakeRequest& req) {
        auto self = weak.lock();
        if (!self)
            return envelope(nullptr, 500, QStringLiteral("服务不可用"));
        // An unknown id yields null data on the plain path, but a 404 on the PDF path, where a
        // notice that is not approved is treated the same way.
        const DJson* notice = self->notice(demoNoticeId(req));
        if (!req.path.endsWith(QLatin1String("/pdf")))
            return envelope(notice ? *notice : DJson(nullptr));
        if (!notice || text(*notice, "status") != u"approved")
            return FakeResponse::json(R"({"code":404,"msg":"通报单尚未生成","data":null})", 404);
        // Looked up with find, so a missing signature adds no entry to the map; empty bytes make
        // the PDF draw the name. The page is built anew on each request.
        const auto signature = self->signatures.find(integer(*notice, "id"));
        return FakeResponse::bytes(
            demoNoticePdf(*notice, signature == self->signatures.end() ? QByteArray() : signature->second),
            "application/pdf");
    });
    // The core outlives the routes: it takes them off the server before it goes.
    core.route("POST", QStringLiteral("/safety/assessment"), [weak, &core](const DJson& user, const FakeRequest& req) {
        auto self = weak.lock();
        if (!self)
            return envelope(nullptr, 500, QStringLiteral("服务不可用"));
        const DJson body = bodyOf(req);
        if (const QString error = demoNoticeFieldsError(body); !error.isEmpty())
            return envelope(nullptr, 400, error);
        // One above the highest id: 3 and 7 give 8, an empty list gives 1. No handler removes
        // notices, so ids are not reused.
        qint64 id = 0;
        for (const DJson& n : self->assessments)
            id = std::max(id, integer(n, "id"));
        ++id;
        DJson notice = DJson::object();
        notice["id"] = id;
        // "KH", the day in eight digits, then the id's last four digits padded with zeros: id 12
        // ends in 0012, id 12345 in 2345.
        notice["assess_no"] = utf8(QStringLiteral("KH") + core.today().toString(QStringLiteral("yyyyMMdd"))
                                   + QStringLiteral("%1").arg(id % 10000, 4, 10, QLatin1Char('0')));
        // The issuer comes from the calling user and not from the body; resubmission later
        // compares against this id.
        notice["issuer_id"] = integer(user, "id");
        notice["issuer_name"] = utf8(text(user, "name"));
        demoTakeNoticeFields(notice, body, *self);
        notice["created_at"] = utf8(core.stampUtc());
        // Inserting at the front keeps the newest first, but invalidates pointers obtained from
        // notice(). The local copy remains for the notification.
        self->assessments.insert(self->assessments.begin(), notice);
        core.notifyRoles(QStringLiteral("dept_leader ops"), QStringLiteral("assessment_pending"),
                         QStringLiteral("考核通报待审批"), text(notice, "title"), id, integer(user, "id"));
        return envelope(DJson{{"id", id}}, 200, QStringLiteral("已提交"));
    });
    // Only the issuer resubmits, and only a rejected notice.
    core.route("PUT", QStringLiteral("/safety/assessment/*"), [weak, &core](const DJson& user, const FakeRequest& req) {
        auto self = weak.lock();
        if (!self)
            return envelope(nullptr, 500, QStringLiteral("服务不可用"));
        // The checks run from unknown notice to foreign issuer, wrong status and incomplete body,
        // and nothing is changed until all have passed.
        DJson* notice = self->notice(demoNoticeId(req));
        if (!notice)
            return envelope(nullptr, 404, QStringLiteral("通报不存在"));
        if (integer(*notice, "issuer_id") != integer(user, "id"))
            return envelope(nullptr, 403, QStringLiteral("只能修改自己下发的通报"));
        if (text(*notice, "status") != u"rejected")
            return envelope(nullptr, 400, QStringLiteral("只有被驳回的通报可以重新提交"));
        const DJson body = bodyOf(req);
        if (const QString error = demoNoticeFieldsError(body); !error.isEmpty())
            return envelope(nullptr, 400, error);
        // Edited in place, so the notice keeps its position in the list as well as its id.
        demoTakeNoticeFields(*notice, body, *self);
        core.notifyRoles(QStringLiteral("dept_leader ops"), QStringLiteral("assessment_pending"),
                         QStringLiteral("考核通报待审批"), text(*notice, "title"), integer(*notice, "id"), integer(user, "id"));
        return envelope(nullptr, 200, QStringLiteral("已重新提交"));
    });
    core.route("POST", QStringLiteral("/safety/assessment/*"), [weak, &core](const DJson& user, const FakeRequest& req) {
        auto self = weak.lock();
        // The wildcard route also receives paths with other endings; those get the same 404 as a
        // feature that is gone.
        if (!self || !req.path.endsWith(QLatin1String("/approve")))
            return envelope(nullptr, 404, QStringLiteral("接口不存在"));
        DJson* notice = self->notice(demoNoticeId(req));
        if (!notice)
            return envelope(nullptr, 404, QStringLiteral("通报不存在"));
        // A decision is made once per submission: a rejected notice must be resubmitted before it
        // can be decided again.
        if (text(*notice, "status") != u"pending")
            return envelope(nullptr, 400, QStringLiteral("该通报已审批"));
        const DJson body = bodyOf(req);
        // A missing "approved" counts as a rejection, which then needs a reason.
        const bool approved = body.value("approved", false) == true;
        if (approved && text(body, "signature").isEmpty())
            return envelope(nullptr, 400, QStringLiteral("请先签字"));
        if (!approved && text(body, "reject_reason").trimmed().isEmpty())
            return envelope(nullptr, 400, QStringLiteral("请填写驳回原因"));
        (*notice)["status"] = approved ? "approved" : "rejected";
        (*notice)["reject_reason"] = approved ? std::string() : utf8(text(body, "reject_reason"));
        (*notice)["approver_name"] = utf8(text(user, "name"));
        (*notice)["approved_at"] = utf8(core.stamp());
        const qint64 id = integer(*notice, "id");
        if (approved) {
            // A data URL carries its Base64 after a comma, so the part after the last comma is
            // taken; plain Base64 contains no comma and is used whole. The bytes are not checked
            // here, as the PDF falls back when they do not decode.
            self->signatures[id] = QByteArray::fromBase64(text(body, "signature").section(QLatin1Char(','), -1).toLatin1());
            core.notify(integer(*notice, "issuer_id"), QStringLiteral("assessment_approved"),
                        QStringLiteral("考核通报已通过"), text(*notice, "title"), id);
            // The person concerned hears of the notice on approval alone; the issuer is told of
            // either decision.
            core.notify(integer(*notice, "target_id"), QStringLiteral("assessment_issued"),
                        QStringLiteral("您收到一份") + text(*notice, "assess_type"), text(*notice, "title"), id);
        } else {
            core.notify(integer(*notice, "issuer_id"), QStringLiteral("assessment_rejected"),
                        QStringLiteral("考核通报被驳回"), text(body, "reject_reason"), id);
        }
        return envelope(nullptr, 200, approved ? QStringLiteral("已通过") : QStringLiteral("已驳回"));
    });
    // Counted afresh on each call, so issue, resubmission and decision need not maintain a
    // counter. If the feature is gone, the figure is left out.
    core.addDashboardSource([weak](DJson& figures) {
        auto self = weak.lock();
        if (!self)
            return;
        qint64 pending = 0;
        for (const DJson& notice : self->assessments)
            pending += text(notice, "status") == u"pending";
        figures["pendingAssessmentCount"] = pending;
    });
    // The caller's pointer keeps the feature alive; once the last strong pointer goes, the
    // handlers' locks fail.
    return feature;
}
