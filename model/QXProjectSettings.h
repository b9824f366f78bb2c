#pragma once
// The settings record of one project. (Being filled in.)
struct QXProjectSettings {
};
