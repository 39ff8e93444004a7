#!/usr/bin/env python3
"""Writes the demo service's store sample data: service/data/store_comics.json
(comics in several categories, beside comics.json) and service/data/store.json
(categories, the column list, banner items and hot words). Run it again after
changing the tables below; the output is stable."""

import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "service", "data")

CATEGORIES = [
    ("11", "热血", 25),
    ("12", "少女", 3),
    ("13", "悬疑", 2),
    ("14", "搞笑", 2),
]
NAMES = [
    "剑与远方", "铁拳少年", "星火燎原", "龙骑士传说", "烈焰之心", "风暴前线", "钢铁战记", "最后的守卫",
    "破晓行动", "天空之城", "少年侠客", "雷霆突击", "荒野求生", "银翼猎手", "无尽回廊", "赤色黎明",
    "勇者归来", "霸王之路", "火焰纹章", "极速狂飙", "暗夜骑士", "怒海争锋", "战神传说", "不屈之魂", "光之子",
    "樱花信笺", "月下约定", "夏日恋曲", "迷雾小镇", "午夜来电", "猫咪大作战", "爆笑办公室",
]
AUTHORS = ["林晓", "周墨", "陈一木", "王小川", "李青", "赵云舒", "孙不二", "钱多多"]
LONG = ("这是一部长篇连载作品。故事从一座边境小城开始，主人公在一次意外中获得了神秘的力量，"
        "从此踏上了寻找真相的旅程。一路上他结识了可靠的伙伴，也遇到了强大的对手；"
        "每一次战斗都让他更加明白守护的意义。作品画风细腻，分镜流畅，情节跌宕起伏，"
        "既有热血的对决，也有温暖人心的日常片段。") * 3


DETAIL_COVERS = {29: "empty", 30: "broken", 31: "none"}


def comic(index, cate):
    cid = str(2001 + index)
    name = NAMES[index]
    chapters = 3
    entry = {
        "id": cid,
        "title": name,
        "author": AUTHORS[index % len(AUTHORS)],
        "summary": "短篇" if index % 2 else LONG,
        "category": cate,
        "is_end": "连载中",
        "author_id": "9" + cid,
    }
    if index == 0:
        chapters = 40            # a long serial
    if index == 1:
        entry["is_end"] = "已完结"  # a finished comic
    if index == 2:
        chapters = 0             # announced, no chapters yet
    if index == 3:
        entry["title"] = "猫&amp;狗的冒险"  # the name as the service sends it
    # Detail replies whose cover goes wrong: an empty body, a failing
    # answer, no cover URL at all.
    if index in DETAIL_COVERS:
        entry["detail_cover"] = DETAIL_COVERS[index]
    entry["chapters"] = [
        {"id": cid + "%02d" % (c + 1), "title": "第%d话" % (c + 1), "pages": 2} for c in range(chapters)
    ]
    return entry


def main():
    comics = []
    index = 0
    for cate, _, count in CATEGORIES:
        for _ in range(count):
            comics.append(comic(index, cate))
            index += 1
    with open(os.path.join(DATA, "store_comics.json"), "w", encoding="utf-8") as out:
        json.dump({"comics": comics}, out, ensure_ascii=False, indent=1)
        out.write("\n")

    tags = [  # the senior column's tags, in arrival order with their own order numbers
        {"cate_id": "11", "cate_name": "热血", "word_name": "rexue", "parent_id": "4", "group_id": "2", "order_num": 3},
        {"cate_id": "12", "cate_name": "少女", "word_name": "shaonv", "parent_id": "4", "group_id": "2", "order_num": 1},
        {"cate_id": "13", "cate_name": "悬疑", "word_name": "xuanyi", "parent_id": "4", "group_id": "2", "order_num": 4},
        {"cate_id": "14", "cate_name": "搞笑", "word_name": "gaoxiao", "parent_id": "4", "group_id": "2", "order_num": 2},
        {"cate_id": "10", "cate_name": "全部", "word_name": "quanbu", "parent_id": "4", "group_id": "2", "order_num": 5},
    ]
    columns = [
        {"group_id": "1", "cate_id": "11", "cate_name": "推荐", "word_name": "TUIJIAN", "parent_id": "0", "order_num": 1},
        {"group_id": "1", "cate_id": "12", "cate_name": "少女", "word_name": "SHAONV", "parent_id": "0", "order_num": 2},
        {"group_id": "1", "cate_id": "13", "cate_name": "新作", "word_name": "XINZUO", "parent_id": "0", "order_num": 3},
        {"group_id": "2", "cate_id": "10", "cate_name": "资深", "word_name": "ZISHEN", "parent_id": "0", "order_num": 4,
         "cate": tags},
    ]
    banners = []
    for click in range(1, 14):
        item = {"clicktype": click if click % 2 else str(click), "pic_s": "", "title": "横幅 %d" % click,
                "comic_id": "", "comic_name": "", "chapter_id": "", "url": "", "author_id": "", "JsonUrl": "",
                "cateId": ""}
        if click == 1:
            item.update({"cateId": "12", "title": "少女专题"})
        if click in (2, 3):
            item.update({"comic_id": "2001", "comic_name": NAMES[0]})
        if click == 3:
            item.update({"chapter_id": "200101", "title": "第1话", "author_id": "92001",
                         "JsonUrl": "{json:2001:200101}"})
        if click in (4, 5):
            item.update({"url": "/test/page?title=banner&text=hello"})
        banners.append(item)
    banners.append({"pic_s": "", "title": "没有点击类型", "comic_name": "<b>加粗</b>"})
    hot = {"h%d" % (i + 1): word for i, word in enumerate([
        "热血", "剑与远方", "少女", "龙骑士传说", "悬疑", "猫&狗", "天空之城", "搞笑",
        "完结", "星河旅人", "夏日恋曲", "光之子"])}
    store = {
        "categories": [{"cate_id": c, "cate_name": n} for c, n, _ in CATEGORIES],
        "img_types": {"11": "1", "12": "2", "13": "2", "14": "1", "10": "1"},
        "columns": columns,
        "banners": banners,
        "hot_words": hot,
    }
    with open(os.path.join(DATA, "store.json"), "w", encoding="utf-8") as out:
        json.dump(store, out, ensure_ascii=False, indent=1)
        out.write("\n")


if __name__ == "__main__":
    main()
