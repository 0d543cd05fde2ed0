-- Tables the demo loads into.
CREATE TABLE IF NOT EXISTS orders (
  order_id   INT PRIMARY KEY,
  order_date DATE NOT NULL,
  customer   VARCHAR(80) NOT NULL,
  amount     DECIMAL(12,2) NULL,
  note       VARCHAR(200) NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS branch_sales (
  order_id   INT PRIMARY KEY,
  order_date DATE NOT NULL,
  customer   VARCHAR(80) NOT NULL,
  amount     DECIMAL(12,2) NOT NULL,
  note       VARCHAR(200) NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
