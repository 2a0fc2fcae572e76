#pragma once
// The direct path: the rendezvous (Encontrar) and the reliable datagram connection (Conn).
#include "direto/conn.hpp"
#include "direto/datagrama.hpp"
#include "direto/encontrar.hpp"
#include "direto/tempo.hpp"
