/*
 * Converts names to strings of initials through a fixed character table and tests search queries
 * against the name or its initials. matchPinyin tries the plain substring first and builds the
 * initials only when that fails; comparisons are made in lower case. The table is filled on first
 * use and only read afterwards.
 */
#include "utils/pinyin_util.h"

#include <QHash>

namespace {

// Characters that occur in vehicle, machine and part names, by initial. Characters with two
// readings take the one these names use (长 C, 弹 T, 卡 K, 行 X, 重 Z, 刹 S).
const QHash<char16_t, QChar>& initialsTable()
{
    static const QHash<char16_t, QChar> table = [] {
        const std::pair<char, const char16_t*> rows[] = {
            {'A', u"安"},
            {'B', u"变臂泵表保叭玻板边扳标布棒包备"},
            {'C', u"车程承齿铲柴衬擦池传插锤长窗成厂测拆瓷"},
            {'D', u"动底垫带斗吊冻达电灯断多大挡顶定单"},
            {'F', u"发防封阀蜂扶反非副复辅"},
            {'G', u"工挂钢管缸关感轨杆刮盖钩光固箍格"},
            {'H', u"合滑环簧换回夯后护火号活"},
            {'J', u"机掘降进胶接继警夹加驾镜架角斤具件检卷"},
            {'K', u"矿空块开控壳卡扣孔"},
            {'L', u"辆离轮螺链路滤冷喇履璃梁栏连铝龙"},
            {'M', u"母密马门磨模鸣帽灭墨棉毛"},
            {'N', u"内泥尼"},
            {'P', u"盘片皮平排瓶喷破棚牌配品"},
            {'Q', u"圈起清器却汽气驱擎倾前钳千全"},
            {'R', u"润燃熔"},
            {'S', u"山速刹栓升水塞示丝声射碎伸缩驶室上手绳索三识试塑石栅双"},
            {'T', u"胎条推土头弹套踏贴通铁铜陶筒"},
            {'W', u"挖涡瓦桅外维网"},
            {'X', u"械箱向悬芯销线显险行旋斜下小消型修卸橡选"},
            {'Y', u"压油液仪扬引椅雨右翼用原验养"},
            {'Z', u"制转轴装载重增中座走支抓钻左罩子总专准正质组扎纸毡主"},
        };
        QHash<char16_t, QChar> t;
        // insert replaces an existing entry, so a character placed in two rows would take the
        // letter of the later one.
        for (const auto& [letter, chars] : rows)
            for (const char16_t* c = chars; *c; ++c)
                t.insert(*c, QLatin1Char(letter));
        return t;
    }();
    return table;
}

} // namespace

QString toPinyinInitials(const QString& text)
{
    const auto& table = initialsTable();
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Each UTF-16 unit is looked up by itself; those not in the table keep their place, so
        // "x200机油" becomes "X200JY".
        const auto it = table.constFind(c.unicode());
        if (it != table.constEnd())
            out += *it;
        else
            out += QString(c).toUpper();
    }
    return out;
}

bool matchPinyin(const QString& text, const QString& query)
{
    if (query.isEmpty())
        return true;
    const QString q = query.toLower();
    if (text.toLower().contains(q))
        return true;
    const QString initials = toPinyinInitials(text).toLower();
    // For 机油滤清器 the initials are "jylqq": "LQQ" is found inside them, while "lqq" goes on to the
    // prefix test and fails.
    if (query == query.toUpper() && initials.contains(q))
        return true;
    return initials.startsWith(q);
}
