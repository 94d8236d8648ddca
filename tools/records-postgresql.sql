-- The class records on a PostgreSQL server: two roles and their database.
--
-- Run it once, as a superuser of the server (or a role with CREATEROLE and CREATEDB):
--
--   psql -h SERVER -U postgres -d postgres -f records-postgresql.sql
--
-- It asks for the two passwords (psql shows what is typed: run it where nobody
-- looks on). A password given on the command line (-v teacher_password=...)
-- would stand in the shell's history and in the list of processes; give one
-- there only when it is empty (-v drill_password=, a role that logs in through
-- the server's peer or trust rules only). The database is "permo" unless
-- -v database=NAME names another; the drills' role may hold at most 80
-- connections at once unless -v drill_connections=N says otherwise (keep it
-- below the server's max_connections, so that the teacher always gets in).
--
--   permo_teacher  owns the database. The first start of the teacher's view
--                  as permo_teacher makes the tables, and gives permo_drill its rights.
--   permo_drill    what the record writer logs in as: it may add records (INSERT on
--                  answers, sets, prints, deliveries) and read the class list (SELECT
--                  on children, schema_version), nothing else. Its password stands in
--                  /etc/permo/records-secret.conf on every drill machine, so it is
--                  bounded further: a limit on its connections, and time limits on
--                  its statements, locks and idle transactions.
--
-- The drill machines then get in /etc/permo/records.conf the line
--   store=postgresql://permo_drill@SERVER/permo
-- and in /etc/permo/records-secret.conf (0640 root:permo) the line
--   password=DRILL-PASSWORD
-- The teacher's view is started with
--   --store=postgresql://permo_teacher@SERVER/permo
-- and finds the teacher's password in ~/.pgpass (mode 0600), or asks for it.
--
-- Running the file again sets the passwords and limits again and leaves
-- everything else as it is.
\set ON_ERROR_STOP on

\if :{?teacher_password}
\else
\prompt 'Password for permo_teacher (the teachers; empty: none): ' teacher_password
\endif
\if :{?drill_password}
\else
\prompt 'Password for permo_drill (the record writer on every drill machine; empty: none): ' drill_password
\endif
\if :{?database}
\else
\set database permo
\endif
\if :{?drill_connections}
\else
\set drill_connections 80
\endif

-- The roles, or new passwords for them (an empty password: none, peer or trust only).
SELECT format('CREATE ROLE %I LOGIN', r) FROM (VALUES ('permo_teacher'), ('permo_drill')) AS v (r)
 WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = r) \gexec
SELECT format('ALTER ROLE permo_teacher LOGIN PASSWORD %L', nullif(:'teacher_password', '')) \gexec
SELECT format('ALTER ROLE permo_drill LOGIN PASSWORD %L', nullif(:'drill_password', '')) \gexec
-- What a copied drill password can do, bounded: so many connections at once
-- (the rest of max_connections stays for the teachers), and no statement,
-- lock wait or open transaction that holds the server for long. The record
-- writer needs a few milliseconds for each delivery.
SELECT format('ALTER ROLE permo_drill CONNECTION LIMIT %s', (:'drill_connections')::integer) \gexec
ALTER ROLE permo_drill SET statement_timeout = '30s';
ALTER ROLE permo_drill SET idle_in_transaction_session_timeout = '30s';
ALTER ROLE permo_drill SET lock_timeout = '10s';

SELECT format('CREATE DATABASE %I OWNER permo_teacher ENCODING ''UTF8'' TEMPLATE template0', :'database')
 WHERE NOT EXISTS (SELECT 1 FROM pg_database WHERE datname = :'database') \gexec

\connect :database
-- Only the teacher makes tables (a cluster upgraded from before version 15 may
-- still let everyone create in the public schema).
REVOKE CREATE ON SCHEMA public FROM PUBLIC;
GRANT USAGE, CREATE ON SCHEMA public TO permo_teacher;
GRANT USAGE ON SCHEMA public TO permo_drill;
-- Tables made before permo_drill existed: the same rights the teacher's view gives.
SELECT 'GRANT SELECT ON schema_version, children TO permo_drill; GRANT INSERT ON answers, sets, prints TO permo_drill'
 WHERE to_regclass('public.prints') IS NOT NULL \gexec
SELECT 'GRANT INSERT ON deliveries TO permo_drill'
 WHERE to_regclass('public.deliveries') IS NOT NULL \gexec
