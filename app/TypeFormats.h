#pragma once
// What the 类型 combo's value reads each side's file as. 1 and 2 read both
// files as one program's pools; 3 and 4 move a pool from one program's file
// into the other's.
#include "pool/PoolFormat.h"

namespace cobranth {

inline constexpr int kTdxToDzhTypeValue = 3;  // 通达信→大智慧_转移
inline constexpr int kDzhToTdxTypeValue = 4;  // 大智慧→通达信_转移

struct SideFormats {
    PoolFormat source = PoolFormat::TdxStatePool;
    PoolFormat target = PoolFormat::TdxStatePool;
};

// The formats of a 类型 value; a value that is none of the items (no
// selection) reads both as 通达信, the first item.
constexpr SideFormats sideFormatsOfType(int value) {
    switch (value) {
        case static_cast<int>(PoolFormat::DzhStatePool):
            return {PoolFormat::DzhStatePool, PoolFormat::DzhStatePool};
        case kTdxToDzhTypeValue:
            return {PoolFormat::TdxStatePool, PoolFormat::DzhStatePool};
        case kDzhToTdxTypeValue:
            return {PoolFormat::DzhStatePool, PoolFormat::TdxStatePool};
        default:
            return {PoolFormat::TdxStatePool, PoolFormat::TdxStatePool};
    }
}

// The 类型 value after 交换: a move turns round, so that each file is still
// read as what it is; one format stays.
constexpr int swappedTypeValue(int value) {
    if (value == kTdxToDzhTypeValue) return kDzhToTdxTypeValue;
    if (value == kDzhToTdxTypeValue) return kTdxToDzhTypeValue;
    return value;
}

}  // namespace cobranth
