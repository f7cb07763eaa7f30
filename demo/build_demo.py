"""Builds the demo database (SQLite) with its data-link file and settings in a program folder."""
import datetime
import os
import random
import sqlite3
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def run_script(db, path):
    with open(path, encoding="utf-8") as f:
        db.executescript(f.read())


def write_udl(path, init_string):
    # As Windows writes a data-link file: UTF-16LE with a byte-order mark, CRLF lines.
    text = "[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n" + init_string + "\r\n"
    with open(path, "wb") as f:
        f.write(b"\xff\xfe" + text.encode("utf-16-le"))


USERS = [
    ("01", "ADMINISTRADOR", "01"),
    ("02", "MARIA APARECIDA SILVA", "01"),
    ("03", "JOÃO CARLOS SOUZA", "01"),
    ("04", "ANA PAULA LIMA", "01"),
    ("05", "CARLOS EDUARDO PEREIRA", "02"),
    ("06", "FERNANDA OLIVEIRA", "02"),
    ("07", "RICARDO ALMEIDA", "02"),
]

FIRST = ["Mercado", "Comercial", "Distribuidora", "Padaria", "Farmácia", "Loja", "Armazém", "Papelaria",
         "Auto Peças", "Materiais"]
LAST = ["Silva", "Santos", "Oliveira", "Souza", "Rodrigues", "Ferreira", "Alves", "Pereira", "Lima", "Gomes",
        "Costa", "Ribeiro", "Martins", "Carvalho", "Almeida", "Lopes", "Soares", "Fernandes", "Vieira", "Barbosa",
        "Rocha", "Dias", "Nascimento", "Andrade", "Moreira", "Nunes", "Marques", "Machado", "Mendes", "Freitas",
        "Cardoso", "Ramos", "Gonçalves", "Santana", "Teixeira", "Araújo", "Pinto", "Correia", "Batista", "Monteiro",
        "Campos", "Moura", "Cavalcanti", "Castro", "Rezende", "Xavier", "Borges", "Fonseca", "Pires", "Duarte"]
PRODUCTS = [("Arroz 5 kg", 24.90), ("Feijão 1 kg", 8.49), ("Açúcar 2 kg", 9.99), ("Café 500 g", 17.80),
            ("Óleo de soja 900 ml", 7.59), ("Leite integral 1 l", 5.29), ("Macarrão 500 g", 4.39),
            ("Farinha de trigo 1 kg", 5.99), ("Sal 1 kg", 2.49), ("Biscoito 400 g", 6.79),
            ("Sabão em pó 1 kg", 14.90), ("Detergente 500 ml", 2.99), ("Papel higiênico 12 un", 21.90),
            ("Água mineral 1,5 l", 2.79), ("Refrigerante 2 l", 9.49), ("Suco 1 l", 7.99), ("Margarina 500 g", 8.29),
            ("Queijo muçarela kg", 44.90), ("Presunto kg", 32.50), ("Frango inteiro kg", 12.90),
            ("Carne moída kg", 36.90), ("Ovos dúzia", 11.49), ("Tomate kg", 7.90), ("Batata kg", 5.49),
            ("Cebola kg", 4.99), ("Banana kg", 5.99), ("Maçã kg", 9.90), ("Laranja kg", 4.49),
            ("Achocolatado 400 g", 8.99), ("Molho de tomate 340 g", 3.49)]
REGIONS = ["Norte", "Nordeste", "Centro-Oeste", "Sudeste", "Sul"]
SELLERS = ["Adriana Costa", "Bruno Teixeira", "Camila Rocha", "Diego Martins", "Eduarda Nunes", "Felipe Araújo",
           "Gabriela Pinto", "Henrique Dias", "Isabela Ramos", "Jorge Monteiro", "Karina Freitas", "Lucas Barbosa"]


def sales(count, start=20240101):
    rnd = random.Random(start)
    customers = []
    for i in range(500):
        name = "%s %s %s" % (FIRST[i % len(FIRST)], LAST[(i * 7) % len(LAST)], LAST[(i * 13 + 5) % len(LAST)])
        customers.append(("%s %03d" % (name, i + 1), REGIONS[i % len(REGIONS)]))
    start = datetime.date(2023, 1, 1)
    for n in range(1, count + 1):
        customer, region = customers[rnd.randrange(len(customers))]
        product, price = PRODUCTS[rnd.randrange(len(PRODUCTS))]
        qty = rnd.randint(1, 40)
        day = start + datetime.timedelta(days=rnd.randrange(730))
        seller = SELLERS[(REGIONS.index(region) * 2 + rnd.randrange(3)) % len(SELLERS)]
        yield (n, day.isoformat(), customer, product, region, seller, qty, round(qty * price, 2))


def permissions(*pairs):
    # One line per user: the user key (five characters), "=" and the letters.
    return "\r\n".join("%s=%s" % (code.zfill(5)[-5:], letters) for code, letters in pairs)


def build(dest, rows=30000):
    os.makedirs(dest, exist_ok=True)
    path = os.path.join(dest, "DEMO.DB")
    if os.path.exists(path):
        os.remove(path)
    db = sqlite3.connect(path)
    run_script(db, os.path.join(HERE, "ddl", "sqlite.sql"))
    db.executemany("INSERT INTO TBUSUARIOSSENHAS (CODIGO, NOME, CODFILIAL) VALUES (?, ?, ?)", USERS)
    db.executemany("INSERT INTO VENDAS (ID, DATA, CLIENTE, PRODUTO, REGIAO, VENDEDOR, QTD, VALOR) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?)", sales(rows))
    created = "2024-06-03 09:15:00"
    everyone = permissions(("01", "ACELV"), ("02", "V"), ("03", "EV"), ("05", "V"))
    catalogue = [
        ("01", 1, "Vendas", "Relatórios de vendas"),
        ("01.01", 2, "Vendas por Cliente", "Vendas agrupadas por cliente, com total por cliente e total geral"),
        ("01.02", 2, "Vendas por Região", "Totais de vendas por região e vendedor"),
        ("01.02.01", 3, "Vendas por Vendedor", "Vendas de cada vendedor no período"),
        ("02", 1, "Cadastros", "Listagens de cadastros"),
        ("02.01", 2, "Usuários do Sistema", "Usuários por filial"),
    ]
    db.executemany("INSERT INTO CONFIG_GERADOR_RELATORIO (CGR_CODIGO_ESTRUTURADO, CGR_NIVEL, CGR_NOME_RELATORIO, "
                   "CGR_DESCRICAO, CGR_ACESSOS_USUARIO, CGR_USUARIO_CRIACAO_ID, CGR_DT_CRIACAO) "
                   "VALUES (?, ?, ?, ?, ?, '01', ?)",
                   [(c, lvl, name, desc, everyone, created) for c, lvl, name, desc in catalogue])
    # The catalogue's stored templates (demo/templates), each under its upper-case file name.
    db.execute("INSERT INTO CONFIG_GERADOR_RELATORIO (CGR_CODIGO_ESTRUTURADO, CGR_NIVEL, CGR_NOME_RELATORIO, "
               "CGR_DESCRICAO, CGR_ACESSOS_USUARIO, CGR_USUARIO_CRIACAO_ID, CGR_DT_CRIACAO) "
               "VALUES ('01.03', 2, 'Relação de Vendas', 'Todas as vendas em ordem de data, com quantidade e total', "
               "?, '01', ?)", (everyone, created))
    for code, template in [("01.01", "VENDAS_POR_CLIENTE.FR3"), ("01.03", "LISTA_VENDAS.FR3")]:
        template_path = os.path.join(HERE, "templates", template)
        if os.path.exists(template_path):
            with open(template_path, "rb") as f:
                db.execute("UPDATE CONFIG_GERADOR_RELATORIO SET CGR_NOME_ARQUIVO = ?, CGR_ARQUIVO = ? "
                           "WHERE CGR_CODIGO_ESTRUTURADO = ?", (template.upper(), f.read(), code))
    # The calling screen VENDAS (modes T and ID): its reports over the rows of VENDAS.SQL, each with a
    # stored template. The first in name order, which mode ID outputs, keeps only the rows of the
    # first row's customer (a text key).
    screen = [
        ("VENDAS", "Extrato do Cliente", "Vendas do cliente da primeira linha da consulta", "CLIENTE", "S",
         "EXTRATO_CLIENTE.FR3"),
        ("VENDAS", "Relação de Vendas da Tela", "Todas as vendas da consulta", "ID", "N", "RELACAO_TELA.FR3"),
    ]
    with open(os.path.join(HERE, "templates", "DADOS_TELA.FR3"), "rb") as f:
        screen_template = f.read()
    db.executemany("INSERT INTO CONFIG_REL (CONFR_TELA, CONFR_NOME_RELATORIO, CONFR_DESCRICAO, CONFR_CAMPO_CHAVE, "
                   "CONFR_FILTRAR, CONFR_NOME_ARQUIVO, CONFR_ARQUIVO, CONFR_ACESSOS_USUARIO, "
                   "CONFR_USUARIO_CRIACAO_ID, CONFR_DT_CRIACAO) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, '01', ?)",
                   [s + (screen_template, everyone, created) for s in screen])
    # Cubes over the sales, two of them with a stored layout (demo/cubos), and one over the users
    # without a layout (Editar opens it bare).
    cubes = [
        ("01", 1, "Vendas", "Análises de vendas", None, None),
        ("01.01", 2, "Vendas por Região e Vendedor", "Valor por região, vendedor e mês",
         "SELECT REGIAO, VENDEDOR, SUBSTR(DATA, 1, 7) AS MES, QTD, VALOR\nFROM VENDAS\n", "VENDAS_REGIAO.MDS"),
        ("01.02", 2, "Vendas por Produto", "Quantidade e valor por produto e região, filtro por cliente",
         "SELECT PRODUTO, CLIENTE, REGIAO, QTD, VALOR\nFROM VENDAS\n", "VENDAS_PRODUTO.MDS"),
        ("02", 1, "Cadastros", "Análises de cadastros", None, None),
        ("02.01", 2, "Usuários por Filial", "Usuários de cada filial",
         "SELECT CODFILIAL, NOME FROM TBUSUARIOSSENHAS\n", None),
    ]
    for code, level, name, desc, sql, layout in cubes:
        content = None
        if layout:
            with open(os.path.join(HERE, "cubos", layout), "rb") as f:
                content = f.read()
        db.execute("INSERT INTO CONFIG_GERADOR_CUBO (CGC_CODIGO_ESTRUTURADO, CGC_NIVEL, CGC_NOME_CUBO, CGC_DESCRICAO, "
                   "CGC_SQL, CGC_NOME_ARQUIVO, CGC_ARQUIVO, CGC_ACESSOS_USUARIO, CGC_USUARIO_CRIACAO_ID, "
                   "CGC_DT_CRIACAO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '01', ?)",
                   (code, level, name, desc, sql, layout, content, everyone, created))
    db.commit()
    db.close()

    write_udl(os.path.join(dest, "DEMO.UDL"), "Provider=SQLite;Data Source=DEMO.DB")
    with open(os.path.join(dest, "gerador-relatorios.ini"), "w", encoding="utf-8", newline="\r\n") as f:
        f.write("[Geral]\nAdministrador=01\n")
    # The calling screen's query of the demo screen VENDAS (modes T and ID).
    with open(os.path.join(dest, "VENDAS.SQL"), "w", encoding="utf-8", newline="\r\n") as f:
        f.write("SELECT ID, DATA, CLIENTE, PRODUTO, REGIAO, VENDEDOR, QTD, VALOR FROM VENDAS\n"
                "WHERE DATA >= '2024-01-01' ORDER BY CLIENTE, DATA, ID\n")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: build_demo.py DEST [ROWS]")
    build(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 30000)
