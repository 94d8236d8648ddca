-- The class records on a PostgreSQL server: two roles and their database.
--
-- Run it once, as a superuser of the server (or a role with CREATEROLE and CREATEDB):
--
--   psql -h SERVER -U postgres -d postgres \
--        -v teacher_password='...' -v drill_password='...' \
--        -f records-postgresql.sql
--
-- Without the two -v options the placeholders below are used: change them here
-- before running the file (or give an empty password, -v drill_password=, for a
-- role that logs in through the server's peer or trust rules only). The database
-- is "permo" unless -v database=NAME names another.
--
--   permo_teacher  owns the database. The first start of the teacher's view
--                  as permo_teacher makes the tables, and gives permo_drill its rights.
--   permo_drill    what the drills log in as: it may add records (INSERT on answers,
--                  sets, prints) and read the class list (SELECT on children,
--                  schema_version), nothing else.
--
-- The drills then get in /etc/permo/records.conf the line
--   store=postgresql://permo_drill:PASSWORD@SERVER/permo
-- and the teacher's view is started with
--   --store=postgresql://permo_teacher:PASSWORD@SERVER/permo
--
-- Running the file again sets the passwords again and leaves everything else as it is.
\set ON_ERROR_STOP on

\if :{?teacher_password}
\else
\set teacher_password 'CHANGE-ME-teacher'
\endif
\if :{?drill_password}
\else
\set drill_password 'CHANGE-ME-drill'
\endif
\if :{?database}
\else
\set database permo
\endif
SELECT :'teacher_password' LIKE 'CHANGE-ME-%' OR :'drill_password' LIKE 'CHANGE-ME-%' AS placeholders \gset
\if :placeholders
\warn 'records-postgresql.sql: a password is still its placeholder (CHANGE-ME-...); set it with -v or edit the file.'
\endif

-- The roles, or new passwords for them (an empty password: none, peer or trust only).
SELECT format('CREATE ROLE %I LOGIN', r) FROM (VALUES ('permo_teacher'), ('permo_drill')) AS v (r)
 WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = r) \gexec
SELECT format('ALTER ROLE permo_teacher LOGIN PASSWORD %L', nullif(:'teacher_password', '')) \gexec
SELECT format('ALTER ROLE permo_drill LOGIN PASSWORD %L', nullif(:'drill_password', '')) \gexec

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
