#pragma once

#include "taobao/TaoBaoAPIItem.h"

#include <QString>

#include <memory>

namespace kx::taobao {

// The process-wide list of method descriptions. It is filled at start-up,
// before any worker thread runs, and only read afterwards.
class TTaoBaoAPIList : public TWorkThreadList<TTaoBaoAPIItem> {
public:
    // The first description whose method name equals `methodName` exactly.
    TTaoBaoAPIItem* Find(const QString& methodName) const;
};

// Created on first use, freed with every description at program exit.
TTaoBaoAPIList& TaoBaoAPIList();

// Adds a description to the global list and returns it.
TTaoBaoAPIItem* RegisterAPI(std::unique_ptr<TTaoBaoAPIItem> item);
template <class T>
T* RegisterAPI()
{
    return static_cast<T*>(RegisterAPI(CreateAPIItem<T>()));
}

// The description of `methodName`, or nullptr.
TTaoBaoAPIItem* FindAPI(const QString& methodName);

// Registers one description of every method the program knows, once.
void RegisterTaoBaoAPIs();

} // namespace kx::taobao
